#include "zorvsupport/platform/CoordConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "zorvsupport/StatusCodes.h"

using ZORV_3_13_0_::DataSet::kErrCoordTransformFailed;
using ZORV_3_13_0_::DataSet::kErrCoordTransformUnavailable;
using ZORV_3_13_0_::DataSet::kErrOutOfMemory;
using ZORV_3_13_0_::DataSet::kSuccess;

namespace CoordConversion {

using CoordAnswers::Meaning;
using CoordEngine::State;

namespace {

constexpr int kBoundsDensify = 21;

// The check of one unit (a point, a box) whose conversion touched files.
//
// The engine (PROJ 9.1) reads grids through the library's file layer, and
// loses one without a sign at two kinds of event, both of which touch
// files:
// - a grid's first load (at the first conversion that needs it): when it
//   fails (memory, or a file that cannot be read) the engine converts that
//   point through its next candidate operation and, from then on, passes
//   points through the grid's step unchanged;
// - a read of a grid's values it has not cached (a line of an NTv2 grid,
//   a block of a GeoTIFF one): when its buffer or its decoder cannot get
//   memory, that point goes to the next candidate; the read itself, or the
//   seek before it, touches the file.
// Reads of values it has cached touch nothing and allocate nothing that
// could lose a value. So only a unit during which the engine touched a file
// is checked: converted once more from the same inputs, it must give the
// same bits, with memory there after (a grid that stays unloadable gives
// the same wrong bits twice). When it does not:
// - the pair's operation is dropped (only this pair's), and with memory
//   short the call answers kErrOutOfMemory;
// - with memory there, the failure may have been one of the moment: the
//   operation is made again and the unit converted again;
// - when that changes its operation too, the engine cannot load a grid it
//   lists, with memory there: the files it failed to load are taken as
//   absent while the operation is made once more, which leaves the grid
//   out as the engine does when the file is absent; an operation that
//   still changes gives kErrCoordTransformUnavailable.
//
// convert(op, result) converts the unit from inputs it keeps; a null
// operation converts as the identity. It may throw std::bad_alloc out of
// the engine.
template <class Result, class Convert>
long recheck(Route& r, State const& source, State const& target, Result& result, Convert const& convert)
{
    EngineFiles& files = r.engine->files();
    std::vector<std::string> failed;
    for (int attempt = 0;; ++attempt) {
        CoordAnswers::Signals seen;
        seen.touchedFiles = true;
        seen.fileShortage = files.shortage();
        files.resetShortage();
        if (!seen.fileShortage && r.operation) {
            Result again;
            convert(r.operation, again);
            seen.produced = std::memcmp(&again, &result, sizeof result) == 0;
        }
        if (attempt == 1) {
            failed = files.takeRecorded();
            seen.badAlloc = files.recordingLost();
        }
        Meaning const m = r.engine->judge(CoordAnswers::Step::kConversion, seen);
        if (m == Meaning::kAnswer) return kSuccess;
        r.pair->dropOperation();
        if (CoordAnswers::shortage(m)) return kErrOutOfMemory;
        if (attempt == 2 || (attempt == 1 && failed.empty())) return kErrCoordTransformUnavailable;
        r = attempt == 0 ? CoordOperation::route(source, target)
                         : CoordOperation::routeWithout(source, target, std::move(failed));
        if (r.status) return r.status;
        if (attempt == 0) files.startRecording();
        std::uint64_t const before = files.activity();
        convert(r.operation, result);
        if (files.activity() == before) {
            files.stopRecording();
            return kSuccess;
        }
    }
}

// Converts one unit through the route; checked when it touched files.
template <class Result, class Convert>
long converted(Route& r, State const& source, State const& target, Result& result, Convert const& convert)
{
    EngineFiles& files = r.engine->files();
    std::uint64_t const before = files.activity();
    convert(r.operation, result);
    if (files.activity() == before) return kSuccess;
    return recheck(r, source, target, result, convert);
}

// Starts a call's conversions: silent, with no shortage of files seen yet.
// Answers kErrOutOfMemory when `body` ran into std::bad_alloc out of the
// engine: the pair's operation is dropped.
template <class Body>
long converting(Route& r, Body const& body)
{
    r.engine->quiet();
    r.engine->files().resetShortage();
    try {
        return body();
    } catch (std::bad_alloc const&) {
        r.engine->files().stopRecording();
        if (r.pair) r.pair->dropOperation();
        return kErrOutOfMemory;
    }
}

bool finite2(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y);
}

// The engine's result for one point, converted as its array interface
// converts: x, y, then z = 0 and no time.
PJ_COORD engineResult(PJ* op, double x, double y)
{
    PJ_COORD c;
    c.v[0] = x;
    c.v[1] = y;
    c.v[2] = 0.0;
    c.v[3] = HUGE_VAL;
    return proj_trans(op, PJ_FWD, c);
}

struct Image {
    double x, y;
};

// The engine's image of one point, or HUGE_VAL when it has none.
Image imageOf(PJ* op, double x, double y)
{
    if (!op) return {x, y};
    proj_errno_reset(op);
    PJ_COORD const c = engineResult(op, x, y);
    if (proj_errno(op) != 0 || !finite2(c.v[0], c.v[1])) return {HUGE_VAL, HUGE_VAL};
    return {c.v[0], c.v[1]};
}

// The engine's result for a point of an array, whatever it is.
Image arrayImageOf(PJ* op, double x, double y)
{
    if (!op) return {x, y};
    PJ_COORD const c = engineResult(op, x, y);
    return {c.v[0], c.v[1]};
}

struct Box {
    double v[4];
    bool carried;
    char padding[sizeof(double) - sizeof(bool)];  // compared by bytes
};

}  // namespace

long point(Route& r, State const& source, State const& target, double& x, double& y)
{
    if (!finite2(x, y)) return kErrCoordTransformFailed;
    if (!r.operation) return kSuccess;
    double const inX = x, inY = y;
    Image image;
    long const status = converting(r, [&] {
        return converted(r, source, target, image, [inX, inY](PJ* op, Image& out) { out = imageOf(op, inX, inY); });
    });
    if (status) return status;
    if (image.x == HUGE_VAL) return kErrCoordTransformFailed;
    x = image.x;
    y = image.y;
    return kSuccess;
}

long points(Route& r, State const& source, State const& target, double* values, std::size_t count,
            std::size_t stride)
{
    if (!r.operation) return kSuccess;
    return converting(r, [&]() -> long {
        EngineFiles& files = r.engine->files();
        for (std::size_t i = 0; i < count; ++i) {
            double* const at = values + i * stride;
            double const inX = at[0], inY = at[1];
            std::uint64_t const before = files.activity();
            Image image = arrayImageOf(r.operation, inX, inY);
            if (files.activity() != before) {
                auto const convert = [inX, inY](PJ* op, Image& out) { out = arrayImageOf(op, inX, inY); };
                if (long const status = recheck(r, source, target, image, convert)) return status;
            }
            at[0] = image.x;
            at[1] = image.y;
        }
        return kSuccess;
    });
}

long box(Route& r, State const& source, State const& target, double const in[4], double out[4])
{
    Box result{};
    auto const convert = [&r, in](PJ* op, Box& b) {
        b = Box{};
        if (!op) {
            std::copy(in, in + 4, b.v);
            b.carried = true;
            return;
        }
        PJ_CONTEXT* const ctx = r.pair->ownContext ? r.pair->ownContext : r.engine->context();
        b.carried = proj_trans_bounds(ctx, op, PJ_FWD, in[0], in[1], in[2], in[3], &b.v[0], &b.v[1], &b.v[2],
                                      &b.v[3], kBoundsDensify) != 0;
    };
    long const status = converting(r, [&] {
        // The engine reports its failures to carry a box (a shortage among
        // them) in its log: it is heard while it carries this one.
        r.engine->begin(true);
        return converted(r, source, target, result, convert);
    });
    if (status) return status;
    if (!result.carried) {
        // The engine refused the box: its answer, unless a shortage was seen.
        Meaning const m = r.engine->judge(CoordAnswers::Step::kConversion, false, 0);
        return CoordAnswers::shortage(m) ? kErrOutOfMemory : kErrCoordTransformFailed;
    }
    r.engine->quiet();
    std::copy(result.v, result.v + 4, out);
    return kSuccess;
}

}  // namespace CoordConversion
