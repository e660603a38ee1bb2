#include "zorvsupport/platform/CoordOperation.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "zorvsupport/StatusCodes.h"

using ZORV_3_13_0_::DataSet::kErrCoordSystemInvalid;
using ZORV_3_13_0_::DataSet::kErrCoordTransformUnavailable;
using ZORV_3_13_0_::DataSet::kErrOutOfMemory;
using ZORV_3_13_0_::DataSet::kSuccess;

namespace CoordOperation {

using CoordAnswers::Meaning;
using CoordAnswers::Step;
using CoordEngine::Pair;
using CoordEngine::PjPtr;
using CoordEngine::State;
using CoordEngine::ThreadEngine;

namespace {

// Reads both systems of the pair into the thread's context. Both were read
// when they were made, so a system not read now is not an answer about it.
Meaning readPair(ThreadEngine& e, Pair& p, State const& source, State const& target)
{
    // The engine's readers refuse a text, without a sign, when an
    // allocation fails inside them: a refusal is read once more.
    Meaning m = Meaning::kAnswer;
    for (int reading = 0; reading < 2 && !(p.sourceCrs && p.targetCrs); ++reading) {
        if (!CoordAnswers::canBegin()) return Meaning::kShortageProbed;
        e.begin(true);
        if (!p.sourceCrs) p.sourceCrs = e.parse(source.utf8);
        if (!p.targetCrs) p.targetCrs = e.parse(target.utf8);
        m = e.judge(Step::kRead, p.sourceCrs && p.targetCrs, proj_context_errno(e.context()));
        if (CoordAnswers::shortage(m)) break;
    }
    if (m != Meaning::kAnswer) {
        p.sourceCrs.reset();
        p.targetCrs.reset();
    }
    return m;
}

// Decides whether the pair converts as the identity, compared without the
// database (which the engine consults inside functions that end the process
// when memory runs out there). Systems that differ only by the database's
// aliases are found one once their operation is made: it does nothing.
Meaning decideIdentical(ThreadEngine& e, Pair& p, State const& source, State const& target)
{
    if (p.identical >= 0) return Meaning::kAnswer;
    if (source.utf8 == target.utf8 || p.equivalent == 1) {
        p.identical = 1;
        return Meaning::kAnswer;
    }
    Meaning const m = readPair(e, p, source, target);
    if (m != Meaning::kAnswer) return m;
    p.identical = proj_is_equivalent_to(p.sourceCrs.get(), p.targetCrs.get(),
                                        PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS) != 0;
    return Meaning::kAnswer;
}

bool sameBits(PJ_COORD const& a, PJ_COORD const& b)
{
    return std::memcmp(&a.v[0], &b.v[0], 2 * sizeof(double)) == 0;
}

PJ_COORD atOrigin(PJ* operation, int& error)
{
    PJ_COORD c;
    c.v[0] = c.v[1] = c.v[2] = 0.0;
    c.v[3] = HUGE_VAL;
    proj_errno_reset(operation);
    c = proj_trans(operation, PJ_FWD, c);
    error = proj_errno(operation);
    proj_errno_reset(operation);
    return c;
}

// A made operation converts the point (0, 0) once, as the test of whether
// it runs at all: it cannot when the engine answers that its output system
// has no inverse, or that a grid it needs cannot be found or read. The
// engine loads grids at the first conversion that needs them and, when a
// load fails, converts through its next candidate without a sign: a test
// during which it touched files runs twice, and runs only when both agree.
// `failed` receives the files of a grid that did not load; `gridFailed`
// tells that the test touched files and did not run.
Meaning testRun(ThreadEngine& e, PJ* operation, int searchError, std::vector<std::string>& failed, bool& gridFailed)
{
    EngineFiles& files = e.files();
    e.begin(false);
    files.startRecording();
    int error = 0, againError = 0;
    PJ_COORD const first = atOrigin(operation, error);
    bool runs = error != PROJ_ERR_OTHER_NO_INVERSE_OP && error != PROJ_ERR_INVALID_OP_FILE_NOT_FOUND_OR_INVALID;
    if (runs && e.touchedFiles()) runs = sameBits(atOrigin(operation, againError), first) && againError == error;
    std::vector<std::string> recorded = files.takeRecorded();
    bool const lost = files.recordingLost();
    Meaning const m = e.judge(Step::kTestRun, runs, error, lost, searchError);
    gridFailed = e.touchedFiles() && (m == Meaning::kFileMissing || m == Meaning::kNoResult);
    if (gridFailed) failed.insert(failed.end(), recorded.begin(), recorded.end());
    return m;
}

// One making of the pair's operation in the engine's current context:
// search, test, normalisation (x east, y north), test again. An operation
// that does nothing (systems the database finds one) makes the pair the
// identity. `none` tells that the search answered "no operation".
Meaning makeOnce(ThreadEngine& e, Pair& p, bool& none, std::vector<std::string>& failed, bool& gridFailed)
{
    none = gridFailed = false;
    if (!CoordAnswers::canBegin()) return Meaning::kShortageProbed;
    e.begin(true);
    proj_errno_reset(p.sourceCrs.get());  // the context's error number
    PjPtr raw(proj_create_crs_to_crs_from_pj(e.context(), p.sourceCrs.get(), p.targetCrs.get(), nullptr, nullptr));
    int const searchError = proj_context_errno(e.context());
    Meaning m = e.judge(Step::kSearch, raw != nullptr, searchError);
    none = !raw && !CoordAnswers::shortage(m);
    if (m != Meaning::kAnswer) return m;
    // Normalised only once it runs: the engine uses a null object when it
    // cannot normalise an operation without steps.
    if ((m = testRun(e, raw.get(), searchError, failed, gridFailed)) != Meaning::kAnswer) return m;
    if (!CoordAnswers::canBegin()) return Meaning::kShortageProbed;
    e.begin(true);
    proj_errno_reset(raw.get());
    PjPtr op(proj_normalize_for_visualization(e.context(), raw.get()));
    if ((m = e.judge(Step::kNormalise, op != nullptr, proj_context_errno(e.context()))) != Meaning::kAnswer) return m;
    if ((m = testRun(e, op.get(), searchError, failed, gridFailed)) != Meaning::kAnswer) return m;
    PJ_PROJ_INFO const info = proj_pj_info(op.get());
    if (info.definition && std::strcmp(info.definition, "proj=noop") == 0) {
        p.identical = 1;  // the identity, bit for bit
        return Meaning::kAnswer;
    }
    p.operation = std::move(op);
    p.operationMade = 1;
    return Meaning::kAnswer;
}

// As makeOnce, in a context of its own in which the given files are absent.
Meaning makeWithout(ThreadEngine& e, Pair& p, std::vector<std::string> const& absent, bool& none,
                    std::vector<std::string>& failed, bool& gridFailed)
{
    // Back to the thread's context, whatever happens; the operation keeps
    // the context it was made in.
    struct Own {
        ThreadEngine& e;
        Pair& p;
        PJ_CONTEXT* context;
        ~Own()
        {
            e.files().refuseNone();
            e.swapContext(context);
            if (p.operation && !p.ownContext)
                p.ownContext = context;
            else
                proj_context_destroy(context);
        }
    };
    PJ_CONTEXT* const made = e.newContext();
    if (!made) return CoordAnswers::meaning(Step::kSearch, CoordAnswers::Signals());
    Own own{e, p, made};
    e.swapContext(own.context);
    e.files().refuse(absent);
    return makeOnce(e, p, none, failed, gridFailed);
}

// Makes the pair's operation. A grid whose files are absent is the
// engine's answer at once. One that fails to load in a test while
// resources are there may have failed for a moment: the operation is made
// once more. Failing again, the grid's files cannot be loaded: the
// operation is made as the engine makes it with those files absent.
Meaning makeOperation(ThreadEngine& e, Pair& p, bool& none)
{
    std::vector<std::string> failed;
    bool gridFailed = false;
    Meaning m = makeOnce(e, p, none, failed, gridFailed);
    if (!gridFailed || (m == Meaning::kFileMissing && failed.empty())) return m;
    failed.clear();
    m = makeOnce(e, p, none, failed, gridFailed);
    if (!gridFailed) return m;
    if (failed.empty()) return Meaning::kFileMissing;
    std::vector<std::string> const absent = std::move(failed);
    failed.clear();
    m = makeWithout(e, p, absent, none, failed, gridFailed);
    return gridFailed ? Meaning::kFileMissing : m;
}

// For a search that answered "no operation" with resources there: whether
// the engine lists candidates (missing grids counted as there) of which
// none can be made now, for want of grids that may be installed later.
Meaning listCandidates(ThreadEngine& e, Pair& p)
{
    if (!CoordAnswers::canBegin()) return Meaning::kShortageProbed;
    e.begin(true);
    PJ_CONTEXT* const ctx = e.context();
    PJ_OPERATION_FACTORY_CONTEXT* factory = proj_create_operation_factory_context(ctx, nullptr);
    PJ_OBJ_LIST* list = nullptr;
    if (factory) {
        proj_operation_factory_context_set_allow_ballpark_transformations(ctx, factory, 1);
        proj_operation_factory_context_set_spatial_criterion(ctx, factory, PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
        proj_operation_factory_context_set_grid_availability_use(ctx, factory, PROJ_GRID_AVAILABILITY_IGNORED);
        proj_errno_reset(p.sourceCrs.get());
        list = proj_create_operations(ctx, p.sourceCrs.get(), p.targetCrs.get(), factory);
        proj_operation_factory_context_destroy(factory);
    }
    bool listed = list != nullptr;
    int const n = listed ? proj_list_get_count(list) : 0;
    bool instantiable = false;
    for (int i = 0; i < n && listed && !instantiable; ++i) {
        PjPtr const op(proj_list_get(ctx, list, i));
        listed = op != nullptr;
        instantiable = op && proj_coordoperation_is_instantiable(ctx, op.get());
    }
    proj_list_destroy(list);
    Meaning const m = e.judge(Step::kCandidates, listed, proj_context_errno(ctx));
    if (m == Meaning::kAnswer) p.onlyMissingGrids = listed && n > 0 && !instantiable;
    return m;
}

// The pair's operation when the systems are not one: made, or refused.
// Systems of different bodies are refused at once, at no search's cost,
// and for as long as the process runs. Any other refusal is taken only
// when a second search comes to it too (the engine absorbs some failed
// allocations into a refusal without a sign, and they do not repeat). It
// is kept when the engine names a cause that cannot change while the
// process runs: an output system without an inverse, or another cause its
// error number names, unless the engine lists candidates that only missing
// grids keep out. A refusal for want of grid files, or without a named
// cause, holds for the call; after one without a named cause, the pair's
// next call searches once.
Meaning resolveOperation(ThreadEngine& e, Pair& p)
{
    char const* const sourceBody = proj_get_celestial_body_name(e.context(), p.sourceCrs.get());
    char const* const targetBody = proj_get_celestial_body_name(e.context(), p.targetCrs.get());
    if (sourceBody && targetBody && std::strcmp(sourceBody, targetBody) != 0) {
        p.operationMade = -1;
        return Meaning::kRefused;
    }
    Meaning m = Meaning::kAnswer;
    bool none = false;
    for (int search = p.refusedWithoutCause ? 1 : 0; search < 2; ++search) {
        m = makeOperation(e, p, none);
        p.refusedWithoutCause = m == Meaning::kNoResult;
        if (m == Meaning::kAnswer || CoordAnswers::shortage(m) || m == Meaning::kFileMissing) return m;
    }
    if (m == Meaning::kNoResult) return m;
    if (none && p.onlyMissingGrids < 0) {
        Meaning const listed = listCandidates(e, p);
        if (CoordAnswers::shortage(listed)) return listed;
    }
    if (none && p.onlyMissingGrids == 1) return Meaning::kFileMissing;
    p.operationMade = -1;
    return m;
}

// Decides what is still undecided of the pair: whether the systems are one,
// else its operation.
Meaning resolve(ThreadEngine& e, Pair& p, State const& source, State const& target)
{
    try {
        Meaning const m = decideIdentical(e, p, source, target);
        if (m != Meaning::kAnswer || p.identical == 1) return m;
        return resolveOperation(e, p);
    } catch (std::bad_alloc const&) {
        // Out of the engine while it searched or read: its context may keep
        // what it read short of memory.
        return e.judge(Step::kSearch, false, 0, true);
    }
}

Route answer(ThreadEngine& e, Pair& p, Meaning m)
{
    if (CoordAnswers::shortage(m)) {
        if (e.untrusted()) e.restart();
        return {kErrOutOfMemory, nullptr, &e, nullptr};
    }
    if (p.identical == 1) return {kSuccess, nullptr, &e, &p};
    if (p.operationMade == 1) return {kSuccess, p.operation.get(), &e, &p};
    return {kErrCoordTransformUnavailable, nullptr, &e, &p};
}

}  // namespace

Route route(State const& source, State const& target)
{
    if (!source.valid || !target.valid) return {kErrCoordSystemInvalid, nullptr, nullptr, nullptr};
    ThreadEngine* const e = CoordEngine::engine();
    Pair* const p = e ? e->pair(source, target) : nullptr;
    if (!p) return {kErrOutOfMemory, nullptr, nullptr, nullptr};
    if (p->identical == 1) return {kSuccess, nullptr, e, p};
    if (p->operationMade == 1) return {kSuccess, p->operation.get(), e, p};
    if (p->operationMade < 0) return {kErrCoordTransformUnavailable, nullptr, e, p};
    return answer(*e, *p, resolve(*e, *p, source, target));
}

Route routeWithout(State const& source, State const& target, std::vector<std::string> files)
{
    ThreadEngine* const e = CoordEngine::engine();
    Pair* const p = e ? e->pair(source, target) : nullptr;
    if (!p) return {kErrOutOfMemory, nullptr, nullptr, nullptr};
    p->dropOperation();
    Meaning m;
    try {
        bool none = false, gridFailed = false;
        std::vector<std::string> failed;
        m = readPair(*e, *p, source, target);
        if (m == Meaning::kAnswer) m = makeWithout(*e, *p, files, none, failed, gridFailed);
        if (gridFailed) m = Meaning::kFileMissing;
    } catch (std::bad_alloc const&) {
        m = e->judge(Step::kSearch, false, 0, true);
    }
    return answer(*e, *p, m);
}

int equivalent(State const& source, State const& target)
{
    ThreadEngine* const e = CoordEngine::engine();
    Pair* const p = e ? e->pair(source, target) : nullptr;
    if (!p) return -1;
    if (p->equivalent >= 0) return p->equivalent;
    if (source.utf8 == target.utf8) return p->equivalent = 1;
    Meaning m;
    try {
        m = readPair(*e, *p, source, target);
        if (m == Meaning::kAnswer && proj_is_equivalent_to(p->sourceCrs.get(), p->targetCrs.get(),
                                                           PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS))
            return p->equivalent = 1;
        // The database resolves aliases of datums and other names. The
        // engine asks it inside a noexcept function, which ends the process
        // when an allocation fails there: it is asked only while memory is
        // at hand, and its answer is kept.
        if (m == Meaning::kAnswer && !CoordAnswers::canBegin()) m = Meaning::kShortageProbed;
        if (m == Meaning::kAnswer) {
            e->begin(true);
            bool const same = proj_is_equivalent_to_with_ctx(e->context(), p->sourceCrs.get(), p->targetCrs.get(),
                                                             PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS) != 0;
            m = e->judge(Step::kEquivalence, same, 0);
            if (m == Meaning::kAnswer) return p->equivalent = same ? 1 : 0;
        }
    } catch (std::bad_alloc const&) {
        m = e->judge(Step::kSearch, false, 0, true);
    }
    if (e->untrusted()) e->restart();
    return -1;
}

}  // namespace CoordOperation
