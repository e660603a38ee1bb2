// Library-internal: the coordinate engine (PROJ) of one thread: its
// context, the log and files it goes through, and the cache of pairs of
// systems with what the engine answered for them.
#pragma once

#include <proj.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "zorvsupport/platform/CoordAnswers.h"
#include "zorvsupport/platform/EngineFiles.h"
#include "zorvsupport/platform/ZELUNUString.h"

// The shared immutable state of a coordinate system.
struct ZELUNCoordSystemState {
    ZELUNUString definition;
    ZELUNUString name;
    std::string utf8;          // the definition as the engine reads it
    std::uint64_t serial = 0;  // 0 only for the undefined system
    bool valid = false;
    double userToMm = 0.0;
    double mmToUser = 0.0;
    double fullTurn = 0.0;     // geographic systems: one turn in the angular unit
};

namespace CoordEngine {

using State = ZELUNCoordSystemState;

// Engine objects are owned through this; proj_destroy accepts null.
struct PjDeleter {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using PjPtr = std::unique_ptr<PJ, PjDeleter>;

// What is known of one ordered pair of systems on a thread, keyed by their
// serial numbers (never by addresses: the allocator reuses those). Only the
// engine's answers are kept.
struct Pair {
    std::uint64_t source = 0;
    std::uint64_t target = 0;
    std::uint64_t lastUse = 0;
    PjPtr sourceCrs;
    PjPtr targetCrs;
    PjPtr operation;  // normalised: x east, y north at both ends
    // The context the operation was made in when it is not the thread's
    // own (made with files taken as absent): destroyed after it.
    PJ_CONTEXT* ownContext = nullptr;
    signed char identical = -1;      // converts as the identity; -1 not decided yet
    signed char equivalent = -1;     // the database's equivalence; -1 not asked yet
    signed char operationMade = 0;   // 0 not decided yet, 1 made, -1 refused for as long as the process runs
    // After a search that answered "no operation": whether the engine lists
    // candidate operations (missing grids counted as there) of which only
    // missing grids keep every one out; -1 not asked yet.
    signed char onlyMissingGrids = -1;
    // The last search came to a refusal without a named cause: the next is
    // not asked twice.
    bool refusedWithoutCause = false;

    // Forgets the operation (made or refused), and nothing else the engine
    // answered.
    void dropOperation();
    void reset();
};

// The engine of one thread. Objects never cross threads. Kept in a thread
// slot, made at the thread's first use, destroyed when the thread ends.
class ThreadEngine {
public:
    ThreadEngine() { context(); }
    ~ThreadEngine() { restart(); }
    ThreadEngine(ThreadEngine const&) = delete;
    ThreadEngine& operator=(ThreadEngine const&) = delete;

    // The thread's context, made when missing (an earlier attempt may have
    // run short, or the engine was restarted); null when it cannot be made
    // now.
    PJ_CONTEXT* context();
    // A context set up as the thread's own is; null when it cannot be made.
    PJ_CONTEXT* newContext();
    // Puts `other` in the place of the thread's context, and back.
    void swapContext(PJ_CONTEXT*& other);
    EngineFiles& files() { return m_files; }

    // Drops every object made on this thread and the context: after a
    // shortage while the engine read its database, what the context keeps
    // of those reads (which grids it found, its caches) is not trusted.
    void restart();

    // The cached pair, made when missing (the least recently used one gives
    // way); null when the engine has no context.
    Pair* pair(State const& source, State const& target);

    // The definition read as a CRS, or null.
    PjPtr parse(std::string const& definition) const;

    // A step of the engine: begin() resets what the library watches (the
    // log's shortage report, the files' shortage and activity); with
    // `reads`, the engine logs to the library at the error level while the
    // step runs (it reports its shortages there while it reads definitions
    // and its database; while it converts it logs nothing, so that no
    // message is made for a point without an image). judge() quiets the
    // log and reads what the step came to (CoordAnswers::meaning), with
    // `produced` and `error` as the caller found them; a meaning after
    // which the engine must be made anew is remembered until restart().
    void begin(bool reads);
    bool touchedFiles() const { return m_files.activity() != m_activityAtBegin; }
    CoordAnswers::Meaning judge(CoordAnswers::Step step, bool produced, int error, bool badAlloc = false,
                                int searchError = 0);
    CoordAnswers::Meaning judge(CoordAnswers::Step step, CoordAnswers::Signals const& seen);
    bool untrusted() const { return m_untrusted; }

    // Silences the engine's log (cheap when it is silent already).
    void quiet()
    {
        if (!m_listening) return;
        m_listening = false;
        proj_log_level(m_context, PJ_LOG_NONE);
    }

private:
    static void receive(void* self, int level, char const* message) noexcept;

    PJ_CONTEXT* m_context = nullptr;
    EngineFiles m_files;
    bool m_reported = false;   // the engine logged a whole shortage report since begin()
    bool m_listening = false;  // the context logs to receive()
    bool m_untrusted = false;  // a step read short of a resource: restart() before the next
    std::uint64_t m_activityAtBegin = 0;
    std::array<Pair, 64> m_pairs;
    Pair* m_last = nullptr;
    std::uint64_t m_clock = 0;
};

// The calling thread's engine; null when it cannot be made now (memory, or
// no thread key left in the process).
ThreadEngine* engine();

}  // namespace CoordEngine
