#include "zorvsupport/platform/EngineFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

struct EngineFiles::Handle {
    std::FILE* file = nullptr;
    std::uint64_t recording = 0;  // the recording it was opened in (0: none); its path is then kept
    std::string path;
};

namespace {

EngineFiles& self(void* p)
{
    return *static_cast<EngineFiles*>(p);
}

}  // namespace

bool EngineFiles::attach(PJ_CONTEXT* context)
{
    static PROJ_FILE_API const api = {1,     &EngineFiles::open,   &EngineFiles::read,          &EngineFiles::write,
                                      &EngineFiles::seek,  &EngineFiles::tell,  &EngineFiles::close,
                                      &EngineFiles::exists, &EngineFiles::makeDirectory, &EngineFiles::removeFile,
                                      &EngineFiles::renameFile};
    if (!proj_context_set_fileapi(context, &api, this)) return false;
    proj_context_set_file_finder(context, &EngineFiles::find, this);
    return true;
}

void EngineFiles::startRecording()
{
    m_recorded.clear();
    m_lost = false;
    m_recording = true;
    ++m_recordingSerial;
}

std::vector<std::string> EngineFiles::takeRecorded()
{
    m_recording = false;
    return std::move(m_recorded);
}

bool EngineFiles::refused(char const* path) const
{
    for (std::string const& r : m_refused)
        if (r == path) return true;
    return false;
}

void EngineFiles::record(char const* path)
{
    try {
        for (std::string const& r : m_recorded)
            if (r == path) return;
        m_recorded.emplace_back(path);
    } catch (std::bad_alloc const&) {
        m_lost = true;
    }
}

// The callbacks run inside the engine, which is not ready for exceptions
// out of them: nothing escapes, and a callback that cannot get memory
// answers as the file system does when it cannot.

char const* EngineFiles::find(PJ_CONTEXT*, char const*, void* p)
{
    ++self(p).m_activity;
    return nullptr;  // the engine searches its own paths
}

namespace {

// Whether an open failed for want of a resource of the process or the
// system, not because of the file.
bool resourceFailure(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOMEM;
}

// Opens a regular file as a stdio stream, or answers null with errno set.
// The open never blocks (a FIFO without a writer would wait for one for
// ever), and anything that is not a regular file (a FIFO, a device, a
// directory) is answered as absent: the engine reads grids and its
// database from regular files only.
std::FILE* openRegular(char const* path, PROJ_OPEN_ACCESS access)
{
    int const flags = access == PROJ_OPEN_ACCESS_READ_ONLY     ? O_RDONLY
                      : access == PROJ_OPEN_ACCESS_READ_UPDATE ? O_RDWR
                                                               : O_RDWR | O_CREAT | O_TRUNC;
    int const fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return nullptr;
    struct stat s;
    int error = 0;
    if (::fstat(fd, &s) != 0) {
        error = errno;
    } else if (!S_ISREG(s.st_mode)) {
        error = ENOENT;
    } else {
        int const status = ::fcntl(fd, F_GETFL);
        if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) error = errno;
    }
    std::FILE* const file = error ? nullptr : ::fdopen(fd, access == PROJ_OPEN_ACCESS_READ_ONLY ? "rb" : "r+b");
    if (!file) {
        if (!error) error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

}  // namespace

PROJ_FILE_HANDLE* EngineFiles::open(PJ_CONTEXT*, char const* path, PROJ_OPEN_ACCESS access, void* p)
{
    EngineFiles& files = self(p);
    ++files.m_activity;
    if (files.refused(path)) {
        errno = ENOENT;
        return nullptr;
    }
    Handle* h = new (std::nothrow) Handle();
    if (!h) {
        files.m_shortage = true;
        errno = ENOMEM;
        return nullptr;
    }
    if (files.m_recording) {
        try {
            h->path = path;
            h->recording = files.m_recordingSerial;
        } catch (std::bad_alloc const&) {
            files.m_shortage = true;
            delete h;
            errno = ENOMEM;
            return nullptr;
        }
    }
    h->file = openRegular(path, access);
    if (!h->file) {
        int const error = errno;
        // An absent file is the engine's to answer; one that is there and
        // cannot be read is kept as one that failed to load.
        if (resourceFailure(error))
            files.m_shortage = true;
        else if (files.m_recording && error != ENOENT && error != ENOTDIR)
            files.record(path);
        delete h;
        errno = error;
        return nullptr;
    }
    return reinterpret_cast<PROJ_FILE_HANDLE*>(h);
}

std::size_t EngineFiles::read(PJ_CONTEXT*, PROJ_FILE_HANDLE* h, void* buffer, std::size_t bytes, void* p)
{
    ++self(p).m_activity;
    return std::fread(buffer, 1, bytes, reinterpret_cast<Handle*>(h)->file);
}

std::size_t EngineFiles::write(PJ_CONTEXT*, PROJ_FILE_HANDLE* h, void const* buffer, std::size_t bytes, void* p)
{
    ++self(p).m_activity;
    return std::fwrite(buffer, 1, bytes, reinterpret_cast<Handle*>(h)->file);
}

int EngineFiles::seek(PJ_CONTEXT*, PROJ_FILE_HANDLE* h, long long offset, int whence, void* p)
{
    ++self(p).m_activity;
    return fseeko(reinterpret_cast<Handle*>(h)->file, static_cast<off_t>(offset), whence) == 0;
}

unsigned long long EngineFiles::tell(PJ_CONTEXT*, PROJ_FILE_HANDLE* h, void* p)
{
    ++self(p).m_activity;
    off_t const at = ftello(reinterpret_cast<Handle*>(h)->file);
    return at < 0 ? 0 : static_cast<unsigned long long>(at);
}

void EngineFiles::close(PJ_CONTEXT*, PROJ_FILE_HANDLE* h, void* p)
{
    EngineFiles& files = self(p);
    ++files.m_activity;
    Handle* const handle = reinterpret_cast<Handle*>(h);
    // A file opened and closed again within one recording held no grid that
    // stays loaded.
    if (files.m_recording && handle->recording == files.m_recordingSerial) files.record(handle->path.c_str());
    std::fclose(handle->file);
    delete handle;
}

int EngineFiles::exists(PJ_CONTEXT*, char const* path, void* p)
{
    EngineFiles& files = self(p);
    ++files.m_activity;
    if (files.refused(path)) return 0;
    struct stat s;
    return stat(path, &s) == 0;
}

int EngineFiles::makeDirectory(PJ_CONTEXT*, char const* path, void* p)
{
    ++self(p).m_activity;
    if (mkdir(path, 0755) == 0) return 1;
    struct stat s;
    return errno == EEXIST && stat(path, &s) == 0 && S_ISDIR(s.st_mode);
}

int EngineFiles::removeFile(PJ_CONTEXT*, char const* path, void* p)
{
    ++self(p).m_activity;
    return std::remove(path) == 0;
}

int EngineFiles::renameFile(PJ_CONTEXT*, char const* from, char const* to, void* p)
{
    ++self(p).m_activity;
    return std::rename(from, to) == 0;
}
