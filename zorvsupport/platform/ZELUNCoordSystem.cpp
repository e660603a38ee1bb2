#include "zorvsupport/platform/ZELUNCoordSystem.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <proj.h>

#include "zorvsupport/StatusCodes.h"
#include "zorvsupport/platform/EngineFiles.h"
#include "zorvsupport/platform/MemoryProbe.h"
#include "zorvsupport/platform/ThreadSlot.h"
#include "zorvsupport/platform/Utf8Safe.h"

using ZORV_3_13_0_::DataSet::kErrBadCoordPoint;
using ZORV_3_13_0_::DataSet::kErrCoordSystemInvalid;
using ZORV_3_13_0_::DataSet::kErrCoordTransformFailed;
using ZORV_3_13_0_::DataSet::kErrCoordTransformUnavailable;
using ZORV_3_13_0_::DataSet::kErrOutOfMemory;
using ZORV_3_13_0_::DataSet::kSuccess;

struct ZELUNCoordSystemState {
    ZELUNUString definition;
    ZELUNUString name;
    std::string utf8;        // the definition as the engine reads it
    std::uint64_t serial = 0;  // 0 only for the undefined system
    bool valid = false;
    double userToMm = 0.0;
    double mmToUser = 0.0;
    double fullTurn = 0.0;   // geographic systems: one turn in the angular unit
};

namespace {

// Engine objects are owned through this; proj_destroy accepts null.
struct PjDeleter {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using PjPtr = std::unique_ptr<PJ, PjDeleter>;

// The probe of memory (MemoryProbe.h): asked after a failure that the
// engine does not explain, and before every step that the engine (PROJ 9.1)
// does not survive when memory stays short inside it (std::terminate from a
// noexcept function, a failed assertion, a null object used), so that none
// is begun while blocks of the probed sizes cannot be had.
bool memoryAvailable()
{
    return ZELUNMemory::available();
}

std::atomic<std::uint64_t> g_nextSerial{1};

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr int kBoundsDensify = 21;
constexpr std::size_t kCachedPairs = 64;
// Points converted by one engine call of the array form; their inputs are
// kept for a second conversion when the first one touched files.
constexpr std::size_t kChunkPoints = 1024;

bool identifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// After "<function>: " at p (a name of the engine's functions), or null.
char const* afterFunctionName(char const* p)
{
    if (!identifierChar(*p) || (*p >= '0' && *p <= '9')) return nullptr;
    while (identifierChar(*p)) ++p;
    return p[0] == ':' && p[1] == ' ' ? p + 2 : nullptr;
}

// After the engine's wrapper of a failure to build an object of its
// database, "cannot build <kind> <code>: " (kind and code are the
// database's, without a colon), or null.
char const* afterBuildWrapper(char const* p)
{
    static char const kCannotBuild[] = "cannot build ";
    if (std::strncmp(p, kCannotBuild, sizeof kCannotBuild - 1) != 0) return nullptr;
    char const* const colon = std::strchr(p + sizeof kCannotBuild - 1, ':');
    return colon && colon[1] == ' ' ? colon + 2 : nullptr;
}

// Whether a message is, whole, one of the engine's own reports of a
// shortage: its C interface's report of a caught exception,
// "<function>: <failure>", where the failure, inside any of the engine's
// wrappers ("<function>: ", "cannot build <kind> <code>: "), is
// "std::bad_alloc" or its database's "SQLite error on <statement>: out of
// memory" (SQLITE_NOMEM). Texts a host gives (paths, grid names,
// definitions) appear in other messages, or inside the statement, and make
// no whole message of this form.
bool shortageReport(char const* message)
{
    char const* p = afterFunctionName(message);
    if (!p) return false;
    for (char const* next; (next = afterFunctionName(p)) || (next = afterBuildWrapper(p));) p = next;
    if (std::strcmp(p, "std::bad_alloc") == 0) return true;
    static char const kDatabase[] = "SQLite error on ";
    static char const kNoMemory[] = ": out of memory";
    std::size_t const n = std::strlen(p);
    return std::strncmp(p, kDatabase, sizeof kDatabase - 1) == 0 && n >= sizeof kDatabase - 1 + sizeof kNoMemory - 1 &&
           std::strcmp(p + n - (sizeof kNoMemory - 1), kNoMemory) == 0;
}

// Whether the engine reported a shortage since the last reset. The context
// logs to it at the error level while it reads definitions and its database
// (where the engine reports its caught std::bad_alloc and its database's
// failures), and not at all while it converts points. Nothing is allocated
// here.
class EngineLog {
public:
    void reset() { m_shortage = false; }
    bool shortage() const { return m_shortage; }

    static void receive(void* self, int, char const* message) noexcept
    {
        if (self && message && shortageReport(message)) static_cast<EngineLog*>(self)->m_shortage = true;
    }

private:
    bool m_shortage = false;
};

// What an attempt to make a pair's engine objects came to.
enum class Outcome {
    kIdentical,  // the two systems are one: no operation
    kMade,       // the operation is made and runs
    kRefused,    // the engine's lasting answer: there is none
    kResource,   // a resource failed; nothing of the attempt is kept
    kUnknown,    // no operation now, for a cause that may change
};

// A conversion cached for one ordered pair of systems, keyed by their serial
// numbers (never by addresses: the allocator reuses those).
//
// Only answers are kept: equivalence once told, the operation once made,
// and a refusal whose cause cannot change while the process runs: systems
// of different bodies, no candidate operation at all, or an operation whose
// steps the engine rejects as defined (an output system without an inverse).
// A file that cannot be found or read is not such a cause: it may be
// installed later. An attempt that ran short of memory, or failed for a
// cause the engine does not give, keeps nothing, so the pair's next call
// tries again as if it never happened.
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
    signed char identical = -1;     // converts as the identity; -1 not decided yet
    signed char equivalent = -1;    // the database's equivalence; -1 not asked yet
    signed char operationMade = 0;  // 0 not decided yet, 1 made, -1 refused

    // Forgets the operation (made or refused), and nothing else the engine
    // answered.
    void dropOperation()
    {
        operation.reset();
        if (ownContext) proj_context_destroy(ownContext);
        ownContext = nullptr;
        operationMade = 0;
    }

    void reset()
    {
        dropOperation();
        targetCrs.reset();
        sourceCrs.reset();
        source = target = lastUse = 0;
        identical = equivalent = -1;
        operationMade = 0;
    }
};

// The engine state of one thread: its context, the log and the files its
// context goes through, and the cache of objects made in it (destroyed
// first). Objects never cross threads. Kept in a ThreadSlot, made at the
// thread's first use.
class ThreadEngine {
public:
    ThreadEngine() { context(); }
    ~ThreadEngine() { restart(); }
    ThreadEngine(ThreadEngine const&) = delete;
    ThreadEngine& operator=(ThreadEngine const&) = delete;

    // The thread's context, made when missing (an earlier attempt may have
    // run out of memory, or the engine was restarted); null when it cannot
    // be made now.
    PJ_CONTEXT* context();
    EngineLog& log() { return m_log; }
    EngineFiles& files() { return m_files; }

    // The engine logs to the library while it reads (definitions, its
    // database): there a shortage is reported as a message; `listen` starts
    // such a step with the log reset. While it converts points it logs
    // nothing, so that no message is made for a point without an image.
    void listen()
    {
        m_log.reset();
        m_files.resetShortage();
        m_called = true;
        m_listening = true;
        proj_log_level(m_context, PJ_LOG_ERROR);
    }
    void quiet()
    {
        if (!m_listening) return;
        m_listening = false;
        proj_log_level(m_context, PJ_LOG_NONE);
    }

    // Drops every object made on this thread and the context: after a
    // shortage while the context read its database, what it keeps of those
    // reads is not trusted again.
    void restart();
    // Whether the engine read on this thread since the last resetCalls(); an
    // answer of kResource after such a call means the context may keep what
    // it read while memory ran short.
    void resetCalls() { m_called = false; }
    bool called() const { return m_called; }

    // The cached pair, made when missing (the least recently used one gives
    // way); null when the engine has no context.
    Pair* pair(ZELUNCoordSystem::State const& source, ZELUNCoordSystem::State const& target);

    // 1 when the pair converts as the identity, 0 when not, -1 when it
    // cannot be told now (memory ran short).
    int identical(Pair& p, ZELUNCoordSystem::State const& source, ZELUNCoordSystem::State const& target);
    // 1 when the database finds the two systems equivalent (axis order set
    // aside), 0 when not, -1 when it cannot be told now.
    int equivalent(Pair& p, ZELUNCoordSystem::State const& source, ZELUNCoordSystem::State const& target);
    // Decides what is still undecided of the pair: whether the systems are
    // one, else its operation. Keeps only the engine's answers.
    Outcome resolve(Pair& p, ZELUNCoordSystem::State const& source, ZELUNCoordSystem::State const& target);
    // Makes the pair's operation as the engine makes it with the given files
    // absent, in a context of its own (the thread's context remembers which
    // grids it found): kMade, kIdentical, kResource or kUnknown.
    Outcome resolveWithout(Pair& p, std::vector<std::string> files);

    // The definition read as a CRS, or null.
    PjPtr parse(std::string const& definition) const;
    // A context set up as the thread's own is; null when it cannot be made.
    PJ_CONTEXT* newContext();

    // Room for the inputs of kChunkPoints points and for a second conversion
    // of them.
    double* kept() { return m_scratch.data(); }
    double* again() { return m_scratch.data() + 2 * kChunkPoints; }

private:
    // Reads both systems of the pair; false when memory ran short.
    bool read(Pair& p, ZELUNCoordSystem::State const& source, ZELUNCoordSystem::State const& target);
    Outcome resolveOperation(Pair& p);
    // The operation made: kMade, kIdentical (the operation does nothing),
    // kResource, or kUnknown with `lasting` telling whether the engine
    // rejected the operation's steps as defined. A grid that fails to load
    // in the operation's test conversion, with memory there, is tried once
    // more, then taken as absent (see makeOnce).
    // `none` tells that the search answered "no operation".
    Outcome makeOperation(Pair& p, bool& lasting, bool& none);
    // One search for the operation, in the thread's context, or, with
    // `absent` given, in a context of its own in which those files are
    // absent (the thread's context remembers which grids it found).
    // `gridFailed` tells that a grid of the operation failed to load in its
    // test conversion: nothing is kept then.
    Outcome makeOnce(Pair& p, bool& lasting, bool& none, bool& gridFailed, std::vector<std::string> const* absent);
    // For a search that answered "no operation" without a sign of failure,
    // what the engine's list of candidates says (missing grids counted as
    // there): kNone when it lists none (lasting), kNoneNow when none of them
    // can be made now (their grids are missing), kSome when one can (the
    // search failed after all), kCannotTell when it cannot be told now.
    enum class Candidates { kNone, kNoneNow, kSome, kCannotTell };
    Candidates candidates(Pair const& p);
    // How a made operation's test conversion went (see the definition).
    enum class TestRun { kRuns, kCannotRun, kGridFailed, kShortage };
    TestRun testRun(PJ* operation);

    PJ_CONTEXT* m_context = nullptr;
    EngineLog m_log;
    EngineFiles m_files;
    // While set, the files that failed to load in test conversions are
    // kept in m_failedFiles.
    bool m_recordTests = false;
    bool m_failedFilesLost = false;
    std::vector<std::string> m_failedFiles;
    bool m_called = false;
    bool m_listening = false;  // the context logs to m_log
    std::array<Pair, kCachedPairs> m_pairs;
    Pair* m_last = nullptr;
    std::uint64_t m_clock = 0;
    std::array<double, 4 * kChunkPoints> m_scratch;
};

ZELUNThread::ThreadSlot<ThreadEngine> g_engines;

// The calling thread's engine; null when it cannot be made now.
ThreadEngine* engine()
{
    return g_engines.get();
}

PJ_CONTEXT* ThreadEngine::newContext()
{
    PJ_CONTEXT* const ctx = proj_context_create();
    if (!ctx) return nullptr;
    // Offline whatever the environment asks for; the files go through the
    // library; messages come to the log (only while the engine reads),
    // never to the host's output.
    proj_log_func(ctx, &m_log, EngineLog::receive);
    proj_log_level(ctx, PJ_LOG_NONE);
    proj_context_set_enable_network(ctx, 0);
    if (!m_files.attach(ctx)) {
        proj_context_destroy(ctx);
        return nullptr;
    }
    return ctx;
}

PJ_CONTEXT* ThreadEngine::context()
{
    if (!m_context) {
        m_context = newContext();
        m_listening = false;
    }
    return m_context;
}

Outcome ThreadEngine::resolveWithout(Pair& p, std::vector<std::string> files)
{
    bool lasting = false, none = false, gridFailed = false;
    Outcome const o = makeOnce(p, lasting, none, gridFailed, &files);
    if (!gridFailed) return o;
    return memoryAvailable() ? Outcome::kUnknown : Outcome::kResource;
}

void ThreadEngine::restart()
{
    for (Pair& p : m_pairs) p.reset();
    m_last = nullptr;
    if (m_context) proj_context_destroy(m_context);
    m_context = nullptr;
}

PjPtr ThreadEngine::parse(std::string const& definition) const
{
    PjPtr crs(proj_create(m_context, definition.c_str()));
    if (crs && proj_is_crs(crs.get())) return crs;
    // A PROJ string describes a CRS only with "+type=crs".
    bool const projString = definition.find("proj=") != std::string::npos || definition.find("init=") != std::string::npos;
    if (!projString || definition.find("type=crs") != std::string::npos) return nullptr;
    crs.reset(proj_create(m_context, (definition + " +type=crs").c_str()));
    if (crs && proj_is_crs(crs.get())) return crs;
    return nullptr;
}

Pair* ThreadEngine::pair(ZELUNCoordSystem::State const& source, ZELUNCoordSystem::State const& target)
{
    if (m_last && m_last->source == source.serial && m_last->target == target.serial) {
        m_last->lastUse = ++m_clock;
        return m_last;
    }
    if (!context()) return nullptr;
    Pair* oldest = &m_pairs[0];
    for (Pair& p : m_pairs) {
        if (p.source == source.serial && p.target == target.serial) {
            oldest = &p;
            break;
        }
        if (p.lastUse < oldest->lastUse) oldest = &p;
    }
    Pair& p = *oldest;
    if (p.source != source.serial || p.target != target.serial) {
        p.reset();
        p.source = source.serial;
        p.target = target.serial;
    }
    p.lastUse = ++m_clock;
    m_last = &p;
    return &p;
}

bool ThreadEngine::read(Pair& p, ZELUNCoordSystem::State const& source, ZELUNCoordSystem::State const& target)
{
    // Both systems were read when they were made, so a null here is a
    // failure of the moment, not an answer.
    if (p.sourceCrs && p.targetCrs) return true;
    if (!memoryAvailable()) return false;
    listen();
    if (!p.sourceCrs) p.sourceCrs = parse(source.utf8);
    if (!p.targetCrs) p.targetCrs = parse(target.utf8);
    if (!m_log.shortage()) return p.sourceCrs && p.targetCrs;
    // A reading that ran short of memory may have lost part of a system.
    p.sourceCrs.reset();
    p.targetCrs.reset();
    return false;
}

int ThreadEngine::identical(Pair& p, ZELUNCoordSystem::State const& source, ZELUNCoordSystem::State const& target)
{
    if (p.identical >= 0) return p.identical;
    if (source.utf8 == target.utf8 || p.equivalent == 1) return p.identical = 1;
    try {
        if (!read(p, source, target)) return -1;
        // Compared without the database, which the engine consults inside
        // functions that end the process when memory runs out there. Systems
        // that differ only by the database's aliases, or a comparison that a
        // failed allocation cut short (it answers "not equivalent"), are
        // found one once their operation is made: it does nothing.
        if (proj_is_equivalent_to(p.sourceCrs.get(), p.targetCrs.get(), PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS))
            return p.identical = 1;
        return p.identical = 0;
    } catch (std::bad_alloc const&) {
        return -1;
    }
}

int ThreadEngine::equivalent(Pair& p, ZELUNCoordSystem::State const& source, ZELUNCoordSystem::State const& target)
{
    if (p.equivalent >= 0) return p.equivalent;
    if (source.utf8 == target.utf8) return p.equivalent = 1;
    try {
        if (!read(p, source, target)) return -1;
        if (proj_is_equivalent_to(p.sourceCrs.get(), p.targetCrs.get(), PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS))
            return p.equivalent = 1;
        // The database resolves aliases of datums and other names. The
        // engine asks it inside a noexcept function, which ends the process
        // when an allocation fails there: it is asked only while memory is
        // at hand, and its answer is kept.
        if (!memoryAvailable()) return -1;
        listen();
        bool const same = proj_is_equivalent_to_with_ctx(m_context, p.sourceCrs.get(), p.targetCrs.get(),
                                                         PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS) != 0;
        // "Not equivalent" is also the engine's answer to a comparison it
        // could not finish: it is taken only with memory there after it.
        if (m_log.shortage() || (!same && !memoryAvailable())) return -1;
        return p.equivalent = same ? 1 : 0;
    } catch (std::bad_alloc const&) {
        return -1;
    }
}

// Whether an error number of the engine tells a failure inside it rather
// than an answer about the systems: its "other" class (PROJ_ERR_OTHER and
// its sub-codes, which its C layer also sets when an allocation fails), and
// the bare PROJ_ERR_INVALID_OP without a sub-code, which it sets only when
// it cannot allocate an operation's pipeline (an answer about a definition
// always carries a sub-code: PROJ_ERR_INVALID_OP_WRONG_SYNTAX and the like).
bool engineFailure(int error)
{
    return (error & PROJ_ERR_OTHER) != 0 || error == PROJ_ERR_INVALID_OP;
}

Outcome ThreadEngine::resolve(Pair& p, ZELUNCoordSystem::State const& source, ZELUNCoordSystem::State const& target)
{
    int const same = identical(p, source, target);
    if (same < 0) return Outcome::kResource;
    if (same == 1) return Outcome::kIdentical;
    try {
        return resolveOperation(p);
    } catch (std::bad_alloc const&) {
        return Outcome::kResource;
    }
}

Outcome ThreadEngine::resolveOperation(Pair& p)
{
    // The engine refuses systems of different bodies; asked first, it costs
    // no search. (A name that cannot be had now decides nothing.)
    char const* const sourceBody = proj_get_celestial_body_name(m_context, p.sourceCrs.get());
    char const* const targetBody = proj_get_celestial_body_name(m_context, p.targetCrs.get());
    if (sourceBody && targetBody && std::strcmp(sourceBody, targetBody) != 0) {
        p.operationMade = -1;
        return Outcome::kRefused;
    }
    bool lasting = false, none = false;
    Outcome const o = makeOperation(p, lasting, none);
    if (o != Outcome::kUnknown) return o;
    // No operation that runs, and no sign of a shortage from the engine: a
    // refusal, unless memory is short now, or the search answered "no
    // operation" while the engine lists one it can make (a search that failed
    // inside without a sign).
    if (!memoryAvailable()) return Outcome::kResource;
    if (none) {
        switch (candidates(p)) {
        case Candidates::kNone: lasting = true; break;
        case Candidates::kNoneNow: break;
        case Candidates::kSome:
        case Candidates::kCannotTell: return Outcome::kResource;
        }
    }
    if (lasting) {
        p.operationMade = -1;
        return Outcome::kRefused;
    }
    return Outcome::kUnknown;
}

Outcome ThreadEngine::makeOperation(Pair& p, bool& lasting, bool& none)
{
    // A grid that failed to load while memory is there may have failed for
    // a moment: the operation is made once more, with the files the test
    // conversion failed to load recorded. Failing again, the grid cannot be
    // loaded: the operation is made as the engine makes it with those files
    // absent.
    std::vector<std::string> failed;
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool gridFailed = false;
        m_recordTests = attempt == 1;
        m_failedFilesLost = false;
        m_failedFiles.clear();
        Outcome const o = makeOnce(p, lasting, none, gridFailed, attempt == 2 ? &failed : nullptr);
        m_recordTests = false;
        failed = std::move(m_failedFiles);
        if (!gridFailed) return o;
        if (!memoryAvailable() || m_failedFilesLost) return Outcome::kResource;
    }
    // Without those files the operation still needs a grid it cannot load:
    // no operation now, as with the file absent.
    lasting = false;
    return Outcome::kUnknown;
}

Outcome ThreadEngine::makeOnce(Pair& p, bool& lasting, bool& none, bool& gridFailed,
                               std::vector<std::string> const* absent)
{
    lasting = false;
    none = false;
    gridFailed = false;
    if (!memoryAvailable()) return Outcome::kResource;
    PJ_CONTEXT* own = nullptr;
    if (absent) {
        own = newContext();
        if (!own) return Outcome::kResource;
        quiet();  // both contexts silent: the flag holds for either
        std::swap(m_context, own);
        m_files.refuse(*absent);
    }
    // Back to the thread's context, whatever happens; the operation keeps
    // the context it was made in.
    struct Restore {
        ThreadEngine& e;
        PJ_CONTEXT*& own;
        Pair& p;
        ~Restore()
        {
            if (!own) return;
            e.m_files.refuseNone();
            e.quiet();
            std::swap(e.m_context, own);
            if (p.operation && !p.ownContext)
                p.ownContext = own;
            else
                proj_context_destroy(own);
        }
    } const restore{*this, own, p};

    listen();
    proj_errno_reset(p.sourceCrs.get());  // the context's error number
    PjPtr raw(proj_create_crs_to_crs_from_pj(m_context, p.sourceCrs.get(), p.targetCrs.get(), nullptr, nullptr));
    int const error = proj_context_errno(m_context);
    // A search that ran short of memory may have lost candidates without
    // failing: what it made is not the pair's operation. For two valid
    // systems of one body the engine answers "no operation" without an
    // error number; an error of its "other" class means that it failed
    // inside (a failed allocation its C layer caught, or a database read
    // that a shortage emptied), as does a report of misuse of its
    // interface, which is given only valid objects here. Either way the
    // candidates it made may lack one. So may a search in which one of the
    // engine's files could not be opened for want of memory: it takes the
    // file as absent.
    if (m_log.shortage() || engineFailure(error) || m_files.shortage()) return Outcome::kResource;
    none = !raw;
    if (!raw) return Outcome::kUnknown;
    switch (testRun(raw.get())) {
    case TestRun::kRuns: break;
    case TestRun::kShortage: return Outcome::kResource;
    case TestRun::kGridFailed: gridFailed = true; return Outcome::kUnknown;
    case TestRun::kCannotRun:
        // The engine answers an operation it cannot run with the reason: a
        // step it rejects as defined (PROJ_ERR_INVALID_OP_*: an output
        // system without an inverse), lasting; or a grid file it cannot
        // find or read, for now. An operation without steps and without a
        // reason is one whose steps it lost while making them.
        if (error <= PROJ_ERR_INVALID_OP || error >= PROJ_ERR_COORD_TRANSFM) return Outcome::kResource;
        lasting = error != PROJ_ERR_INVALID_OP_FILE_NOT_FOUND_OR_INVALID;
        return Outcome::kUnknown;
    }
    // Normalised only once it runs: the engine uses a null object when it
    // cannot normalise an operation without steps.
    if (!memoryAvailable()) return Outcome::kResource;
    listen();
    proj_errno_reset(raw.get());
    PjPtr op(proj_normalize_for_visualization(m_context, raw.get()));
    if (m_log.shortage() || engineFailure(proj_context_errno(m_context)) || m_files.shortage())
        return Outcome::kResource;
    // Normalising swaps axes and keeps the steps: an operation that ran
    // before and does not now lost steps to a failure of the moment.
    if (!op) return Outcome::kResource;
    switch (testRun(op.get())) {
    case TestRun::kRuns: break;
    case TestRun::kShortage: return Outcome::kResource;
    case TestRun::kGridFailed: gridFailed = true; return Outcome::kUnknown;
    case TestRun::kCannotRun: return Outcome::kResource;
    }
    // Systems the database finds one (datum aliases) convert through an
    // operation that does nothing: the identity, bit for bit.
    PJ_PROJ_INFO const info = proj_pj_info(op.get());
    if (info.definition && std::strcmp(info.definition, "proj=noop") == 0) {
        p.identical = 1;
        return Outcome::kIdentical;
    }
    p.operation = std::move(op);
    p.operationMade = 1;
    return Outcome::kMade;
}

// A made operation converts the point (0, 0) once, as the test of whether
// it runs at all:
// - kCannotRun: it fails with PROJ_ERR_OTHER_NO_INVERSE_OP, as an
//   operation does when the engine ran out of memory while writing its
//   steps and handed it out without them, or when its output system has no
//   inverse (whatever the point);
// - kGridFailed: a grid it needs failed to load in the conversion, which
//   the engine tells by PROJ_ERR_INVALID_OP_FILE_NOT_FOUND_OR_INVALID, or
//   only by giving another result the next time (it loads grids at the
//   first conversion that needs them, and a candidate that failed to load
//   one converts through the next, then without the grid): a conversion
//   that touched files is run twice;
// - kRuns otherwise.
ThreadEngine::TestRun ThreadEngine::testRun(PJ* operation)
{
    quiet();
    if (m_recordTests) m_files.startRecording();
    std::uint64_t const before = m_files.activity();
    auto const run = [operation](int& error) {
        PJ_COORD c;
        c.v[0] = c.v[1] = c.v[2] = 0.0;
        c.v[3] = HUGE_VAL;
        proj_errno_reset(operation);
        c = proj_trans(operation, PJ_FWD, c);
        error = proj_errno(operation);
        proj_errno_reset(operation);
        return c;
    };
    int error = 0, againError = 0;
    m_files.resetShortage();
    PJ_COORD const first = run(error);
    TestRun result = TestRun::kRuns;
    if (m_files.shortage()) {
        result = TestRun::kShortage;
    } else if (error == PROJ_ERR_OTHER_NO_INVERSE_OP) {
        result = TestRun::kCannotRun;
    } else if (error == PROJ_ERR_INVALID_OP_FILE_NOT_FOUND_OR_INVALID) {
        result = TestRun::kGridFailed;
    } else if (m_files.activity() != before) {
        PJ_COORD const again = run(againError);
        if (againError != error || std::memcmp(&again, &first, sizeof first) != 0) result = TestRun::kGridFailed;
    }
    if (m_recordTests) {
        std::vector<std::string> failed = m_files.takeRecorded();
        m_failedFilesLost |= m_files.recordingLost();
        try {
            m_failedFiles.insert(m_failedFiles.end(), failed.begin(), failed.end());
        } catch (std::bad_alloc const&) {
            m_failedFilesLost = true;
        }
    }
    return result;
}

ThreadEngine::Candidates ThreadEngine::candidates(Pair const& p)
{
    if (!memoryAvailable()) return Candidates::kCannotTell;
    listen();
    PJ_OPERATION_FACTORY_CONTEXT* factory = proj_create_operation_factory_context(m_context, nullptr);
    if (!factory) return Candidates::kCannotTell;
    proj_operation_factory_context_set_allow_ballpark_transformations(m_context, factory, 1);
    proj_operation_factory_context_set_spatial_criterion(m_context, factory,
                                                         PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
    // Candidates whose grids are missing count: a grid may be installed later.
    proj_operation_factory_context_set_grid_availability_use(m_context, factory, PROJ_GRID_AVAILABILITY_IGNORED);
    proj_errno_reset(p.sourceCrs.get());
    PJ_OBJ_LIST* list = proj_create_operations(m_context, p.sourceCrs.get(), p.targetCrs.get(), factory);
    proj_operation_factory_context_destroy(factory);
    // A null list is a failure, not an empty answer; nor is a list that a
    // shortage may have cut short, or one made while the engine failed
    // inside (see makeOnce).
    Candidates answer = Candidates::kCannotTell;
    if (list && !m_log.shortage() && !engineFailure(proj_context_errno(m_context)) && !m_files.shortage()) {
        int const n = proj_list_get_count(list);
        answer = n == 0 ? Candidates::kNone : Candidates::kNoneNow;
        for (int i = 0; i < n && answer == Candidates::kNoneNow; ++i) {
            PjPtr const op(proj_list_get(m_context, list, i));
            if (!op) {
                answer = Candidates::kCannotTell;
            } else if (proj_coordoperation_is_instantiable(m_context, op.get())) {
                answer = Candidates::kSome;
            }
        }
        if (m_log.shortage() || m_files.shortage()) answer = Candidates::kCannotTell;
    }
    proj_list_destroy(list);
    quiet();
    return answer;
}

// How to go from one valid system to another on this thread: a status, the
// operation (null for the identity), the engine that made it and the pair
// that holds it.
struct Route {
    long status;
    PJ* operation;
    ThreadEngine* engine;
    Pair* pair;
};

Route route(ZELUNCoordSystem::State const& source, ZELUNCoordSystem::State const& target)
{
    if (!source.valid || !target.valid) return {kErrCoordSystemInvalid, nullptr, nullptr, nullptr};
    ThreadEngine* const e = engine();
    Pair* const p = e ? e->pair(source, target) : nullptr;
    if (!p) return {kErrOutOfMemory, nullptr, nullptr, nullptr};
    if (p->identical == 1) return {kSuccess, nullptr, e, p};
    if (p->operationMade == 1) return {kSuccess, p->operation.get(), e, p};
    if (p->operationMade < 0) return {kErrCoordTransformUnavailable, nullptr, e, p};
    e->resetCalls();
    switch (e->resolve(*p, source, target)) {
    case Outcome::kIdentical: return {kSuccess, nullptr, e, p};
    case Outcome::kMade: return {kSuccess, p->operation.get(), e, p};
    case Outcome::kResource:
        // The engine keeps what it read from its database in its context;
        // what it read while memory ran short may be incomplete.
        if (e->called()) e->restart();
        return {kErrOutOfMemory, nullptr, e, nullptr};
    case Outcome::kRefused:
    case Outcome::kUnknown: break;
    }
    return {kErrCoordTransformUnavailable, nullptr, e, p};
}

// As route(), with the pair's operation made anew as the engine makes it
// with the given files absent.
Route routeWithout(ZELUNCoordSystem::State const& source, ZELUNCoordSystem::State const& target,
                   std::vector<std::string> files)
{
    ThreadEngine* const e = engine();
    Pair* const p = e ? e->pair(source, target) : nullptr;
    if (!p) return {kErrOutOfMemory, nullptr, nullptr, nullptr};
    p->dropOperation();
    switch (e->resolveWithout(*p, std::move(files))) {
    case Outcome::kIdentical: return {kSuccess, nullptr, e, p};
    case Outcome::kMade: return {kSuccess, p->operation.get(), e, p};
    case Outcome::kResource: return {kErrOutOfMemory, nullptr, e, nullptr};
    case Outcome::kRefused:
    case Outcome::kUnknown: break;
    }
    return {kErrCoordTransformUnavailable, nullptr, e, p};
}

// Runs one conversion of a call's points through the pair's operation so
// that no result comes from an operation whose state the engine changed
// while it converted, and no such operation is kept.
//
// The engine loads a grid at the first conversion that needs it. When the
// load fails (memory, or a file that cannot be read) it converts that point
// through its next candidate and, from then on, passes points through the
// grid's step unchanged, without a sign; a failure while it reads a grid's
// values goes to the next candidate in the same way. Both touch files. So a
// conversion during which the engine touched a file is converted once more
// from the same inputs; when the two disagree, the operation changed:
// - it is dropped (only this pair's), and with memory short the call
//   answers kErrOutOfMemory;
// - with memory there, the failure may have been one of the moment: the
//   operation is made again and the conversion redone;
// - when that conversion changes its operation too, the engine cannot load
//   a grid it lists, with memory there: the files it failed to load are
//   taken as absent while the operation is made once more, which leaves the
//   grid out as the engine does when the file is absent; an operation that
//   still changes gives kErrCoordTransformUnavailable.
//
// convert(op) converts the points from their inputs (kept by the caller)
// into the call's results; agrees(op) converts the inputs once more and
// tells whether that gives the same bits. Both may throw std::bad_alloc
// out of the engine. A null operation converts as the identity.
template <class Convert, class Agrees>
long steadyConversion(Route& r, ZELUNCoordSystem::State const& source, ZELUNCoordSystem::State const& target,
                      Convert convert, Agrees agrees)
{
    for (int attempt = 0;; ++attempt) {
        ThreadEngine& e = *r.engine;
        EngineFiles& files = e.files();
        e.quiet();
        files.resetShortage();
        std::uint64_t const before = files.activity();
        if (attempt == 1) files.startRecording();
        bool settled = false;
        try {
            convert(r.operation);
            if (files.shortage()) throw std::bad_alloc();  // a file taken as absent for want of memory
            // A conversion that touched files may have loaded a grid, or
            // read its values, while memory ran short: the same inputs give
            // the same bits again, with memory there after them.
            settled = !r.operation || files.activity() == before || (agrees(r.operation) && memoryAvailable());
        } catch (std::bad_alloc const&) {
            files.stopRecording();
            r.pair->dropOperation();
            return kErrOutOfMemory;
        }
        if (settled) {
            files.stopRecording();
            return kSuccess;
        }
        std::vector<std::string> failed = files.takeRecorded();
        bool const lost = files.recordingLost();
        r.pair->dropOperation();
        if (!memoryAvailable() || lost) return kErrOutOfMemory;
        if (attempt == 2) return kErrCoordTransformUnavailable;
        r = attempt == 0 ? route(source, target) : routeWithout(source, target, std::move(failed));
        if (r.status) return r.status;
    }
}

bool finite2(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y);
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The engine's image of one point, or HUGE_VAL when it has none.
PJ_COORD convertedByEngine(PJ* op, double x, double y)
{
    PJ_COORD c;
    c.v[0] = x;
    c.v[1] = y;
    c.v[2] = 0.0;
    c.v[3] = HUGE_VAL;  // no time
    proj_errno_reset(op);
    c = proj_trans(op, PJ_FWD, c);
    if (proj_errno(op) != 0 || !finite2(c.v[0], c.v[1])) c.v[0] = c.v[1] = HUGE_VAL;
    return c;
}

// Converts one point in place; unchanged on failure.
long convertPoint(Route& r, ZELUNCoordSystem::State const& source, ZELUNCoordSystem::State const& target, double& x,
                  double& y)
{
    if (!finite2(x, y)) return kErrCoordTransformFailed;
    if (!r.operation) return kSuccess;
    PJ_COORD c;
    long const status = steadyConversion(
        r, source, target, [&](PJ* op) { c = op ? convertedByEngine(op, x, y) : PJ_COORD{{x, y, 0.0, HUGE_VAL}}; },
        [&](PJ* op) {
            PJ_COORD const again = convertedByEngine(op, x, y);
            return sameBits(again.v[0], c.v[0]) && sameBits(again.v[1], c.v[1]);
        });
    if (status) return status;
    if (c.v[0] == HUGE_VAL) return kErrCoordTransformFailed;
    x = c.v[0];
    y = c.v[1];
    return kSuccess;
}

// The geographic or projected CRS that gives x and y: the CRS itself, the
// base of a bound CRS or the horizontal part of a compound one. Null for
// any other kind.
PjPtr horizontalCrs(PJ_CONTEXT* ctx, PjPtr crs)
{
    // Bound and compound CRSs nest only a few levels deep in practice.
    for (int depth = 0; crs && depth < 4; ++depth) {
        switch (proj_get_type(crs.get())) {
        case PJ_TYPE_GEOGRAPHIC_2D_CRS:
        case PJ_TYPE_GEOGRAPHIC_3D_CRS:
        case PJ_TYPE_PROJECTED_CRS:
            return crs;
        case PJ_TYPE_BOUND_CRS:
            crs.reset(proj_get_source_crs(ctx, crs.get()));
            break;
        case PJ_TYPE_COMPOUND_CRS:
            crs.reset(proj_crs_get_sub_crs(ctx, crs.get(), 0));
            break;
        default:
            return nullptr;
        }
    }
    return nullptr;
}

// Fills validity and the unit factors from the engine's reading.
void readDefinition(ThreadEngine& e, ZELUNCoordSystem::State& s)
{
    PJ_CONTEXT* const ctx = e.context();
    PjPtr h = horizontalCrs(ctx, e.parse(s.utf8));
    if (!h) return;
    PjPtr cs(proj_crs_get_coordinate_system(ctx, h.get()));
    double unit = 0.0;
    if (!cs || proj_cs_get_axis_count(ctx, cs.get()) < 2 ||
        !proj_cs_get_axis_info(ctx, cs.get(), 0, nullptr, nullptr, nullptr, &unit, nullptr, nullptr, nullptr))
        return;
    double factor = unit * 1000.0;
    if (proj_get_type(h.get()) != PJ_TYPE_PROJECTED_CRS) {
        PjPtr ellipsoid(proj_get_ellipsoid(ctx, h.get()));
        double semiMajor = 0.0;
        if (!ellipsoid ||
            !proj_ellipsoid_get_parameters(ctx, ellipsoid.get(), &semiMajor, nullptr, nullptr, nullptr))
            return;
        factor = unit * semiMajor * 1000.0;
        s.fullTurn = 360.0 * (kRadiansPerDegree / unit);
    }
    if (!(factor > 0.0) || !std::isfinite(factor) || !(s.fullTurn >= 0.0) || !std::isfinite(s.fullTurn)) return;
    s.userToMm = factor;
    s.mmToUser = 1.0 / factor;
    s.valid = true;
}

// As readDefinition. A reading during which the engine reported a shortage
// may have lost part of the definition, and one that found no system while
// memory is short may have been cut short: both throw std::bad_alloc rather
// than make a system of what was read; after a reported shortage the
// context is made anew (its database reads may be incomplete). The engine's
// readers also refuse a valid text as malformed, without any sign, when an
// allocation fails inside them (a number read through a stream that could
// not get memory): a text found to be no system is read once more, and it
// is no system when the engine says so twice with memory there after.
void describe(ZELUNCoordSystem::State& s)
{
    if (s.utf8.size() > ZELUNCoordSystem::kMaxDefinitionBytes || !ZELUNUtf8::survives(s.definition)) return;
    ThreadEngine* const e = engine();
    if (!e || !e->context() || !memoryAvailable()) throw std::bad_alloc();
    for (int reading = 0; reading < 2; ++reading) {
        e->listen();
        s.valid = false;
        readDefinition(*e, s);
        bool const shortage = e->log().shortage();
        e->quiet();
        if (shortage) {
            e->restart();
            throw std::bad_alloc();
        }
        if (!memoryAvailable()) {
            s.valid = false;
            throw std::bad_alloc();
        }
        if (s.valid) return;
    }
}

std::shared_ptr<ZELUNCoordSystem::State const> makeState(ZELUNUString const& definition, ZELUNUString const& name)
{
    auto s = std::make_shared<ZELUNCoordSystem::State>();
    s->definition = definition;
    s->name = name;
    s->utf8 = definition.toUtf8();
    s->serial = g_nextSerial.fetch_add(1, std::memory_order_relaxed);
    describe(*s);
    if (!s->valid) s->fullTurn = 0.0;
    return s;
}

}  // namespace

ZELUNCoordSystem::ZELUNCoordSystem() = default;

ZELUNCoordSystem::ZELUNCoordSystem(ZELUNUString const& definition, ZELUNUString const& name)
    : m_state(makeState(definition, name))
{
}

ZELUNCoordSystem::ZELUNCoordSystem(char const* utf8Definition)
    : m_state(makeState(utf8Definition ? ZELUNUString::fromUtf8(utf8Definition, std::char_traits<char>::length(utf8Definition))
                                       : ZELUNUString(),
                        ZELUNUString()))
{
}

ZELUNCoordSystem::ZELUNCoordSystem(ZELUNCoordSystem const& other) = default;
ZELUNCoordSystem& ZELUNCoordSystem::operator=(ZELUNCoordSystem const& other) = default;
ZELUNCoordSystem::~ZELUNCoordSystem() = default;

ZELUNCoordSystem::State const& ZELUNCoordSystem::state() const
{
    // Never destroyed, so systems in static storage may outlive it safely.
    static State const* const undefined = new State();
    return m_state ? *m_state : *undefined;
}

bool ZELUNCoordSystem::isValid() const
{
    return state().valid;
}

ZELUNUString const& ZELUNCoordSystem::definition() const
{
    return state().definition;
}

ZELUNUString const& ZELUNCoordSystem::name() const
{
    return state().name;
}

void ZELUNCoordSystem::setName(ZELUNUString const& name)
{
    State const& old = state();
    auto s = std::make_shared<State>(old);
    s->name = name;
    if (m_state) s->serial = g_nextSerial.fetch_add(1, std::memory_order_relaxed);
    m_state = std::move(s);
}

bool ZELUNCoordSystem::operator==(ZELUNCoordSystem const& other) const
{
    State const& a = state();
    State const& b = other.state();
    return &a == &b || (a.definition == b.definition && a.name == b.name);
}

bool ZELUNCoordSystem::isEqual(ZELUNCoordSystem const& other, bool equivalent) const
{
    State const& a = state();
    State const& b = other.state();
    if (!a.valid || !b.valid) return false;
    if (a.definition == b.definition) return true;
    if (!equivalent) return false;
    ThreadEngine* const e = engine();
    Pair* const p = e ? e->pair(a, b) : nullptr;
    if (!p) return false;
    e->resetCalls();
    int const same = e->equivalent(*p, a, b);
    if (same < 0 && e->called()) e->restart();  // as for a pair made short of memory
    return same == 1;  // false when it cannot be told now
}

long ZELUNCoordSystem::prepareTransform(ZELUNCoordSystem const& target) const
{
    try {
        return route(state(), target.state()).status;
    } catch (std::bad_alloc const&) {
        return kErrOutOfMemory;
    }
}

long ZELUNCoordSystem::transform(ZELUNCoordSystem const& target, ZELUNArray<double> const& in,
                                 ZELUNArray<double>& out) const
try {
    if (!isValid() || !target.isValid()) return kErrCoordSystemInvalid;
    if (in.size() < 2) return kErrBadCoordPoint;
    State const& s = state();
    State const& t = target.state();
    Route r = route(s, t);
    if (r.status) return r.status;
    double x = in[0], y = in[1];
    if (long st = convertPoint(r, s, t, x, y)) return st;
    if (&out != &in) out = in;  // allocates first: unchanged when it fails
    out[0] = x;
    out[1] = y;
    return kSuccess;
} catch (std::bad_alloc const&) {
    return kErrOutOfMemory;
}

long ZELUNCoordSystem::transform(ZELUNCoordSystem const& target, ZELUNArray<ZELUNArray<double>> const& in,
                                 ZELUNArray<ZELUNArray<double>>& out) const
try {
    if (!isValid() || !target.isValid()) return kErrCoordSystemInvalid;
    for (ZELUNArray<double> const& point : in)
        if (point.size() < 2) return kErrBadCoordPoint;
    State const& s = state();
    State const& t = target.state();
    Route r = route(s, t);
    if (r.status) return r.status;
    // Every point is converted into a copy, which then takes the place of
    // `out`: all or nothing.
    ZELUNArray<ZELUNArray<double>> result(in);
    for (ZELUNArray<double>& point : result)
        if (long st = convertPoint(r, s, t, point[0], point[1])) return st;
    out = std::move(result);
    return kSuccess;
} catch (std::bad_alloc const&) {
    return kErrOutOfMemory;
}

long ZELUNCoordSystem::transform(ZELUNCoordSystem const& target, double* values, std::size_t count,
                                 std::size_t stride, unsigned char* failed) const
{
    // The array must lie in the address space: count * stride doubles, with
    // byte steps the engine can take.
    constexpr std::size_t kMaxValues = static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(double);
    if (stride < 2 || (!values && count) || (count && stride > kMaxValues / count)) return kErrBadCoordPoint;
    State const& s = state();
    State const& t = target.state();
    Route r{kSuccess, nullptr, nullptr, nullptr};
    if (!isValid() || !target.isValid()) {
        r.status = kErrCoordSystemInvalid;
    } else if (count) {
        try {
            r = route(s, t);
        } catch (std::bad_alloc const&) {
            r.status = kErrOutOfMemory;
        }
    }
    auto const flagAll = [&] {
        if (failed)
            for (std::size_t i = 0; i < count; ++i) failed[i] = 1;
    };
    if (r.status) {
        flagAll();
        return r.status;
    }
    // Points with a non-finite input fail whatever the engine makes of them.
    bool anyFailed = false;
    for (std::size_t i = 0; i < count; ++i) {
        bool const bad = !finite2(values[i * stride], values[i * stride + 1]);
        if (failed) failed[i] = bad;
        anyFailed |= bad;
    }
    if (!r.operation || !count) return anyFailed ? kErrCoordTransformFailed : kSuccess;
    // Converted a chunk at a time, with the chunk's inputs kept for a second
    // conversion (steadyConversion) and to start again from.
    std::size_t const step = stride * sizeof(double);
    for (std::size_t first = 0; first < count; first += kChunkPoints) {
        std::size_t const n = std::min(kChunkPoints, count - first);
        double* const at = values + first * stride;
        double* const kept = r.engine->kept();
        for (std::size_t i = 0; i < n; ++i) {
            kept[2 * i] = at[i * stride];
            kept[2 * i + 1] = at[i * stride + 1];
        }
        bool fresh = true;
        long const st = steadyConversion(
            r, s, t,
            [&](PJ* op) {
                if (!fresh) {
                    for (std::size_t i = 0; i < n; ++i) {
                        at[i * stride] = kept[2 * i];
                        at[i * stride + 1] = kept[2 * i + 1];
                    }
                }
                fresh = false;
                if (op) proj_trans_generic(op, PJ_FWD, at, step, n, at + 1, step, n, nullptr, 0, 0, nullptr, 0, 0);
            },
            [&](PJ* op) {
                double* const again = r.engine->again();
                std::memcpy(again, kept, 2 * n * sizeof(double));
                proj_trans_generic(op, PJ_FWD, again, 2 * sizeof(double), n, again + 1, 2 * sizeof(double), n,
                                   nullptr, 0, 0, nullptr, 0, 0);
                for (std::size_t i = 0; i < n; ++i)
                    if (!sameBits(again[2 * i], at[i * stride]) || !sameBits(again[2 * i + 1], at[i * stride + 1]))
                        return false;
                return true;
            });
        if (st) {
            flagAll();
            return st;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (finite2(values[i * stride], values[i * stride + 1])) continue;
        if (failed) failed[i] = 1;
        anyFailed = true;
    }
    return anyFailed ? kErrCoordTransformFailed : kSuccess;
}

long ZELUNCoordSystem::transformBounds(ZELUNCoordSystem const& target, double bounds[4]) const
{
    State const& s = state();
    State const& t = target.state();
    Route r = route(s, t);
    if (r.status || !r.operation) return r.status;
    // The return value and the results decide: the engine also sets its error
    // number when a single densified edge point fails, and the hull of the
    // points that converted is then the answer. The engine refuses a box only
    // for arguments the library never passes (a null operation, a density or
    // latitudes out of order) or when it could not make the objects it works
    // with: for a valid cover, a refusal is a shortage.
    double out[4];
    bool carried = false;
    auto const carry = [&](PJ* op, double (&box)[4]) {
        PJ_CONTEXT* const ctx = r.pair->ownContext ? r.pair->ownContext : r.engine->context();
        return proj_trans_bounds(ctx, op, PJ_FWD, bounds[0], bounds[1], bounds[2], bounds[3],
                                 &box[0], &box[1], &box[2], &box[3], kBoundsDensify) != 0;
    };
    long const status = steadyConversion(
        r, s, t,
        [&](PJ* op) {
            carried = op ? carry(op, out) : true;
            if (!op) std::copy(bounds, bounds + 4, out);
        },
        [&](PJ* op) {
            double again[4];
            bool const same = carry(op, again) == carried;
            for (int i = 0; i < 4 && same; ++i)
                if (carried && !sameBits(again[i], out[i])) return false;
            return same;
        });
    if (status) return status;
    if (!carried) return kErrOutOfMemory;
    for (double v : out)
        if (!std::isfinite(v)) return kErrCoordTransformFailed;
    // A geographic box across the antimeridian comes back with xmin > xmax:
    // keep it one box of its true width.
    if (t.fullTurn > 0.0 && out[0] > out[2]) out[2] += t.fullTurn;
    if (out[0] > out[2] || out[1] > out[3]) return kErrCoordTransformFailed;
    for (int i = 0; i < 4; ++i) bounds[i] = out[i];
    return kSuccess;
}

double ZELUNCoordSystem::userToMmOnGroundFactor() const
{
    return state().userToMm;
}

double ZELUNCoordSystem::mmOnGroundToUserFactor() const
{
    return state().mmToUser;
}

double ZELUNCoordSystem::fullTurn() const
{
    return state().fullTurn;
}
