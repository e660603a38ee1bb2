// Library-internal: the files of one coordinate-engine context, opened through
// the library.
#pragma once

// The engine (PROJ) loads the grids of a datum shift lazily, at the first
// conversion that needs them, and answers a grid that fails to load there
// (for want of memory, or because the file cannot be read) by converting
// through its next candidate operation, or, on the next calls, by passing
// the points through that step unchanged. It says nothing of it once the
// conversion has returned. So the library gives each context its own file
// interface and file finder: every lookup, open, read, seek or close the
// engine makes goes through here, and a conversion during which the engine
// touched a file is one in which it may have loaded a grid, and is checked.
//
// The finder only watches: it answers no path, and the engine then searches
// its own paths through the open callback. Files are stdio streams, as the
// engine's own are, over regular files only: a FIFO, a device or a
// directory in a file's place is answered as absent, and no open blocks.

#include <proj.h>

#include <cstdint>
#include <string>
#include <vector>

class EngineFiles {
public:
    EngineFiles() = default;
    ~EngineFiles() = default;
    EngineFiles(EngineFiles const&) = delete;
    EngineFiles& operator=(EngineFiles const&) = delete;

    // Routes the context's file lookups and file access through this object.
    // False when the engine refuses the interface.
    bool attach(PJ_CONTEXT* context);

    // A count of everything the engine did with files: it changes across a
    // call exactly when the engine looked a file up or used one.
    std::uint64_t activity() const { return m_activity; }

    // Whether a file could not be opened for want of a resource (memory, or
    // file descriptors: ENOMEM, EMFILE, ENFILE) since the last reset: the
    // engine then takes the file as absent.
    bool shortage() const { return m_shortage; }
    void resetShortage() { m_shortage = false; }

    // While recording, the full paths that are there but that the engine
    // could not open (not absent ones), and those it opened and closed
    // again, are kept: the files of a grid that did not load. recordingLost() tells whether a path could not be kept
    // for want of memory.
    void startRecording();
    void stopRecording() { m_recording = false; }
    std::vector<std::string> takeRecorded();
    bool recordingLost() const { return m_lost; }

    // While set, these paths are reported absent to the engine: it cannot
    // open them, and an existence test says no.
    void refuse(std::vector<std::string> paths) { m_refused = std::move(paths); }
    void refuseNone() { m_refused.clear(); }

private:
    struct Handle;

    static char const* find(PJ_CONTEXT*, char const* name, void* self);
    static PROJ_FILE_HANDLE* open(PJ_CONTEXT*, char const* path, PROJ_OPEN_ACCESS access, void* self);
    static std::size_t read(PJ_CONTEXT*, PROJ_FILE_HANDLE* h, void* buffer, std::size_t bytes, void* self);
    static std::size_t write(PJ_CONTEXT*, PROJ_FILE_HANDLE* h, void const* buffer, std::size_t bytes, void* self);
    static int seek(PJ_CONTEXT*, PROJ_FILE_HANDLE* h, long long offset, int whence, void* self);
    static unsigned long long tell(PJ_CONTEXT*, PROJ_FILE_HANDLE* h, void* self);
    static void close(PJ_CONTEXT*, PROJ_FILE_HANDLE* h, void* self);
    static int exists(PJ_CONTEXT*, char const* path, void* self);
    static int makeDirectory(PJ_CONTEXT*, char const* path, void* self);
    static int removeFile(PJ_CONTEXT*, char const* path, void* self);
    static int renameFile(PJ_CONTEXT*, char const* from, char const* to, void* self);

    bool refused(char const* path) const;
    void record(char const* path);

    std::uint64_t m_activity = 0;
    std::uint64_t m_recordingSerial = 0;  // the current or last recording
    bool m_recording = false;
    bool m_lost = false;
    bool m_shortage = false;
    std::vector<std::string> m_recorded;
    std::vector<std::string> m_refused;
};
