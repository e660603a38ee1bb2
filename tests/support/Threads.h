#pragma once

// Running one test body on threads of their own, for the threaded suites.

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <thread>
#include <vector>

namespace testsupport {

// The answers `run` fills on a thread of its own, the reference that the
// threads sharing a shape must match.
template <class Answers, class Run>
Answers onOwnThread(Run const& run)
{
    Answers answers;
    std::thread([&] { run(answers); }).join();
    return answers;
}

// The answers of `count` threads running `run` at once, each into its own.
template <class Answers, class Run>
std::vector<Answers> onThreadsAtOnce(std::size_t count, Run const& run)
{
    std::vector<Answers> answers(count);
    std::vector<std::thread> threads;
    for (Answers& a : answers) threads.emplace_back([&run, &a] { run(a); });
    for (std::thread& t : threads) t.join();
    return answers;
}

// The threads of this process: its entries in /proc/self/task.
inline int taskCount()
{
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return -1;
    int n = 0;
    while (dirent const* e = readdir(dir)) n += e->d_name[0] != '.';
    closedir(dir);
    return n;
}

// Waits while `busy()` holds, up to 10 s: a thread wakes its joiner a few
// microseconds before it leaves the task list, and much later on a loaded
// machine, where the exiting thread may wait long for a processor. Only a
// thread truly left running waits the whole time.
template <class Busy>
void waitWhile(Busy const& busy)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (busy() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// The task count once joined threads are gone.
inline int settledTaskCount(int baseline)
{
    waitWhile([baseline] { return taskCount() > baseline; });
    return taskCount();
}

// Whether the thread `tid` of this process is still in its task list.
inline bool taskListed(pid_t tid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d", static_cast<int>(tid));
    return access(path, F_OK) == 0;
}

// The task count before a call: taken after one thread has come and gone,
// as a sanitizer's runtime starts a thread of its own at the first start
// (that one stays). The count waits for the started thread itself to leave
// the list, so that a thread still leaving does not raise the baseline.
inline int baselineTaskCount()
{
    pid_t tid = 0;
    std::thread([&tid] { tid = gettid(); }).join();
    waitWhile([tid] { return taskListed(tid); });
    return taskCount();
}

}  // namespace testsupport
