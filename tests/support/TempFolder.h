#pragma once

// A fresh folder under /tmp for files a test writes, removed with everything
// in it when the object goes.

#include <cstdlib>
#include <string>

namespace zorvtest {

class TempFolder {
public:
    TempFolder()
    {
        char path[] = "/tmp/zorv-test-XXXXXX";
        if (mkdtemp(path)) m_path = path;
    }
    ~TempFolder()
    {
        if (!m_path.empty()) std::system(("rm -rf '" + m_path + "'").c_str());
    }
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;

    bool ready() const { return !m_path.empty(); }
    std::string const& path() const { return m_path; }
    // The path of `name` inside the folder.
    std::string operator/(std::string const& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

}  // namespace zorvtest
