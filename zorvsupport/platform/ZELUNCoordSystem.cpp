#include "zorvsupport/platform/ZELUNCoordSystem.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include <proj.h>

#include "zorvsupport/StatusCodes.h"
#include "zorvsupport/platform/CoordConversion.h"
#include "zorvsupport/platform/CoordEngine.h"
#include "zorvsupport/platform/CoordOperation.h"
#include "zorvsupport/platform/Utf8Safe.h"

using ZORV_3_13_0_::DataSet::kErrBadCoordPoint;
using ZORV_3_13_0_::DataSet::kErrCoordSystemInvalid;
using ZORV_3_13_0_::DataSet::kErrCoordTransformFailed;
using ZORV_3_13_0_::DataSet::kErrOutOfMemory;
using ZORV_3_13_0_::DataSet::kSuccess;

using CoordEngine::PjPtr;
using CoordEngine::ThreadEngine;
using CoordOperation::Route;

namespace {

std::atomic<std::uint64_t> g_nextSerial{1};

constexpr double kRadiansPerDegree = 0.017453292519943295;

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

// As readDefinition, on the calling thread's engine. A reading that came to
// a shortage (CoordAnswers) throws std::bad_alloc rather than make a system
// of what was read. The engine's readers also refuse a valid text as
// malformed, without any sign, when an allocation fails inside them (a
// number read through a stream that could not get memory): a text found to
// be no system is read once more, and is no system when the engine says so
// twice with resources there after.
void describe(ZELUNCoordSystem::State& s)
{
    if (s.utf8.size() > ZELUNCoordSystem::kMaxDefinitionBytes || !ZELUNUtf8::survives(s.definition)) return;
    ThreadEngine* const e = CoordEngine::engine();
    if (!e || !e->context() || !CoordAnswers::canBegin()) throw std::bad_alloc();
    for (int reading = 0; reading < 2; ++reading) {
        e->begin(true);
        s.valid = false;
        readDefinition(*e, s);
        CoordAnswers::Meaning const m = e->judge(CoordAnswers::Step::kRead, s.valid, proj_context_errno(e->context()));
        if (CoordAnswers::shortage(m)) {
            s.valid = false;
            if (e->untrusted()) e->restart();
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
    return equivalent && CoordOperation::equivalent(a, b) == 1;  // false when it cannot be told now
}

long ZELUNCoordSystem::prepareTransform(ZELUNCoordSystem const& target) const
{
    return CoordOperation::route(state(), target.state()).status;
}

long ZELUNCoordSystem::transform(ZELUNCoordSystem const& target, ZELUNArray<double> const& in,
                                 ZELUNArray<double>& out) const
try {
    if (!isValid() || !target.isValid()) return kErrCoordSystemInvalid;
    if (in.size() < 2) return kErrBadCoordPoint;
    State const& s = state();
    State const& t = target.state();
    Route r = CoordOperation::route(s, t);
    if (r.status) return r.status;
    double x = in[0], y = in[1];
    if (long st = CoordConversion::point(r, s, t, x, y)) return st;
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
    Route r = CoordOperation::route(s, t);
    if (r.status) return r.status;
    // Every point is converted into a copy, which then takes the place of
    // `out`: all or nothing.
    ZELUNArray<ZELUNArray<double>> result(in);
    for (ZELUNArray<double>& point : result)
        if (long st = CoordConversion::point(r, s, t, point[0], point[1])) return st;
    out = std::move(result);
    return kSuccess;
} catch (std::bad_alloc const&) {
    return kErrOutOfMemory;
}

namespace {

bool finite2(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y);
}

}  // namespace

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
    if (!isValid() || !target.isValid())
        r.status = kErrCoordSystemInvalid;
    else if (count)
        r = CoordOperation::route(s, t);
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
    if (long const status = CoordConversion::points(r, s, t, values, count, stride)) {
        flagAll();
        return status;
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
    Route r = CoordOperation::route(s, t);
    if (r.status || !r.operation) return r.status;
    // The engine also sets its error number when a single densified edge
    // point fails, and the hull of the points that converted is then the
    // answer: its return value and the results decide.
    double out[4];
    if (long const status = CoordConversion::box(r, s, t, bounds, out)) return status;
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
