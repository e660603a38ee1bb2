/*
 * Keeps one engine per thread: its context, set up offline with its log routed to receive(), and a
 * fixed cache of 64 pairs chosen by serial numbers. Steps are bracketed by begin(), which resets
 * the shortage flags and notes file activity, and judge(), which silences the log, reads the
 * signals through CoordAnswers and marks the engine untrusted until restart() drops every pair and
 * the context.
 */
#include "zorvsupport/platform/CoordEngine.h"

#include "zorvsupport/platform/ThreadSlot.h"

namespace CoordEngine {

void Pair::dropOperation()
{
    // The operation goes before its own context, since it was made in that context.
    operation.reset();
    if (ownContext) proj_context_destroy(ownContext);
    ownContext = nullptr;
    operationMade = 0;
}

void Pair::reset()
{
    dropOperation();
    targetCrs.reset();
    sourceCrs.reset();
    source = target = lastUse = 0;
    // -1 means "not decided yet"; operationMade is reset to 0 by dropOperation().
    identical = equivalent = onlyMissingGrids = -1;
    refusedWithoutCause = false;
}

void ThreadEngine::receive(void* self, int, char const* message) noexcept
{
    // Sets only a flag, since it runs inside the engine as a noexcept callback.
    if (self && message && CoordAnswers::shortageReport(message)) static_cast<ThreadEngine*>(self)->m_reported = true;
}

PJ_CONTEXT* ThreadEngine::newContext()
{
    PJ_CONTEXT* const ctx = proj_context_create();
    if (!ctx) return nullptr;
    // Offline whatever the environment asks for; the files go through the
    // library; messages come to the library (only while the engine reads),
    // never to the host's output.
    proj_log_func(ctx, this, &ThreadEngine::receive);
    proj_log_level(ctx, PJ_LOG_NONE);
    proj_context_set_enable_network(ctx, 0);
    // A context whose files cannot go through the library is not given out.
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
        // A new context logs at PJ_LOG_NONE, so the flag must say it is not listening.
        m_listening = false;
    }
    return m_context;
}

void ThreadEngine::swapContext(PJ_CONTEXT*& other)
{
    quiet();  // both contexts silent: the flag holds for either
    std::swap(m_context, other);
}

void ThreadEngine::restart()
{
    // Pairs are reset before the context is destroyed, as their objects were made in it.
    for (Pair& p : m_pairs) p.reset();
    m_last = nullptr;
    m_untrusted = false;
    if (m_context) proj_context_destroy(m_context);
    m_context = nullptr;
}

void ThreadEngine::begin(bool reads)
{
    m_reported = false;
    m_files.resetShortage();
    m_activityAtBegin = m_files.activity();
    // The level is raised once per step, and only for steps that read.
    if (reads && !m_listening) {
        m_listening = true;
        proj_log_level(m_context, PJ_LOG_ERROR);
    }
}

CoordAnswers::Meaning ThreadEngine::judge(CoordAnswers::Step step, bool produced, int error, bool badAlloc,
                                          int searchError)
{
    CoordAnswers::Signals seen;
    seen.badAlloc = badAlloc;
    seen.reported = m_reported;
    seen.fileShortage = m_files.shortage();
    seen.produced = produced;
    seen.touchedFiles = touchedFiles();
    seen.error = error;
    seen.searchError = searchError;
    return judge(step, seen);
}

CoordAnswers::Meaning ThreadEngine::judge(CoordAnswers::Step step, CoordAnswers::Signals const& seen)
{
    // Quieted first, so the log is silent whatever the meaning; m_untrusted stays set until
    // restart().
    quiet();
    CoordAnswers::Meaning const m = CoordAnswers::meaning(step, seen);
    if (CoordAnswers::restartsEngine(step, m)) m_untrusted = true;
    return m;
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

Pair* ThreadEngine::pair(State const& source, State const& target)
{
    if (m_last && m_last->source == source.serial && m_last->target == target.serial) {
        m_last->lastUse = ++m_clock;
        return m_last;
    }
    // The fast path above skips this check; a slot is handed out only while the thread has a
    // context.
    if (!context()) return nullptr;
    Pair* oldest = &m_pairs[0];
    for (Pair& p : m_pairs) {
        if (p.source == source.serial && p.target == target.serial) {
            oldest = &p;
            break;
        }
        // Unused slots have lastUse 0, so they are taken before any used one; ties go to the first
        // slot.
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

namespace {
ZELUNThread::ThreadSlot<ThreadEngine> g_engines;
}  // namespace

ThreadEngine* engine()
{
    return g_engines.get();
}

}  // namespace CoordEngine
