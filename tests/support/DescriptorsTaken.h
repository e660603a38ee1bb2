#pragma once

// While alive, no file descriptor of the process is free: the soft limit
// lowered to at most 256, and every descriptor below it taken.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zorvtest {

class DescriptorsTaken {
public:
    DescriptorsTaken()
    {
        getrlimit(RLIMIT_NOFILE, &m_limit);
        rlimit low = m_limit;
        if (low.rlim_cur > 256) low.rlim_cur = 256;
        setrlimit(RLIMIT_NOFILE, &low);
        m_taken.reserve(256);
        int const first = open("/dev/null", O_RDONLY);
        if (first >= 0) m_taken.push_back(first);
        for (int fd; first >= 0 && (fd = dup(first)) >= 0;) m_taken.push_back(fd);
        m_full = errno == EMFILE;
    }
    ~DescriptorsTaken()
    {
        for (int fd : m_taken) close(fd);
        setrlimit(RLIMIT_NOFILE, &m_limit);
    }
    DescriptorsTaken(DescriptorsTaken const&) = delete;
    DescriptorsTaken& operator=(DescriptorsTaken const&) = delete;

    // Whether the last attempt to take one failed for want of descriptors.
    bool full() const { return m_full; }

private:
    rlimit m_limit;
    std::vector<int> m_taken;
    bool m_full = false;
};

}  // namespace zorvtest
