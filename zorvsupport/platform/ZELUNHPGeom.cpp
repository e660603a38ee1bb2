// The high-precision geometry objects: factory, coordinate sequence, the
// object kinds, their engine forms and their point tests.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include "zorvsupport/StatusCodes.h"
#include "zorvsupport/platform/ExactPredicates.h"
#include "zorvsupport/platform/GeosEngine.h"
#include "zorvsupport/platform/ZELUNCoordSequence.h"
#include "zorvsupport/platform/ZELUNGMFactory.h"
#include "zorvsupport/platform/ZELUNGMMultiPoint.h"
#include "zorvsupport/platform/ZELUNGMMultiSurface.h"
#include "zorvsupport/platform/ZELUNGMOrientableSurface.h"

namespace HPGEOM_3_13_0 {

using namespace ZORV_3_13_0_::DataSet;
using ZELUNCompGeom::RingLocator;
using ZELUNCompGeom::ZELUNVector2D;
template <class T>
using sp = boost::shared_ptr<T>;
using Kind = ZELUNGMGenericObject::Kind;

namespace {

// Whether all n vertices (x, y at xy[i * stride]) lie on one line, by exact
// orientation; also when they all coincide.
bool collinear(double const* xy, std::size_t n, std::size_t stride)
{
    // The scan skips leading vertices equal to the first; then any later vertex off the line
    // through the first and `other` breaks collinearity. (0,0),(1,1),(2,2),(0,0) is collinear;
    // (0,0),(1,0),(0,1),(0,0) is not. `stride` lets a packed 3-D sequence (stride 3) be read in
    // place.
    std::size_t other = 1;
    while (other < n && xy[other * stride] == xy[0] && xy[other * stride + 1] == xy[1]) ++other;
    for (std::size_t i = other + 1; i < n; ++i)
        if (ZELUNCompGeom::Exact::orient(xy[0], xy[1], xy[other * stride], xy[other * stride + 1], xy[i * stride],
                                         xy[i * stride + 1]))
            return false;
    return true;
}

// Whether every packed x, y pair equals the first; linework() uses it to turn a ring of one
// repeated point into a point.
bool coincide(double const* xy, std::size_t n)
{
    for (std::size_t i = 1; i < n; ++i)
        if (xy[2 * i] != xy[0] || xy[2 * i + 1] != xy[1]) return false;
    return true;
}

// Coordinates of `from` need no conversion into `to`.
bool sameSystem(ZELUNCoordSystem const& from, ZELUNCoordSystem const& to)
{
    // There is no validity check here: when from == to holds, the points are used as given.
    return from == to || from.isEqual(to, true);
}

// Converts the points from `from` into the factory's system (list form, all
// or nothing); false with the status when that fails.
bool convertInto(ZELUNCoordSystem const& from, ZELUNGMFactory const& factory, ZELUNArray<ZELUNArray<double>>& points,
                 long& status)
{
    // Status 0 with the points untouched when no conversion is needed.
    status = 0;
    if (sameSystem(from, factory.getCoordSystem())) return true;
    ZELUNArray<ZELUNArray<double>> out;
    // The conversion writes into a separate list, so a failed transform leaves `points` as they
    // were.
    status = from.transform(factory.getCoordSystem(), points, out);
    if (status) return false;
    points = std::move(out);
    return true;
}

// Unpacks a packed sequence into one array per point, with 3 values for a 3-D sequence and
// otherwise 2.
ZELUNArray<ZELUNArray<double>> pointsOf(ZELUNCoordSequence const& sequence)
{
    unsigned const d = sequence.getCoordDimType() == kGeomCoord3D ? 3 : 2;
    ZELUNArray<ZELUNArray<double>> points(sequence.getCount());
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].resize(d);
        for (unsigned a = 0; a < d; ++a) points[i][a] = sequence.data()[i * d + a];
    }
    return points;
}

}  // namespace

// --- Coordinate sequences -------------------------------------------------------

long ZELUNCoordSequence::setCoords(ZELUNArray<ZELUNArray<double>> const& points, ZELUNGeomCoordDimType type,
                                   bool close)
{
    // Only 2-D and 3-D are accepted. Each point must carry at least d values; extra values are
    // dropped.
    if (type != kGeomCoord2D && type != kGeomCoord3D) return kErrGeomUnsupported;
    std::size_t const d = type == kGeomCoord3D ? 3 : 2;
    for (ZELUNArray<double> const& p : points)
        if (p.size() < d) return kErrBadCoordPoint;
    std::vector<double> coords;
    // Room for one more point, in case closing appends a copy of the first.
    coords.reserve(d * (points.size() + 1));
    for (ZELUNArray<double> const& p : points) coords.insert(coords.end(), p.data(), p.data() + d);
    // With `close`, a copy of the first point is appended when the last point differs on any axis.
    // (0,0),(1,0),(0,1) becomes four points ending at (0,0). `!(a == b)` makes a NaN coordinate
    // count as differing.
    if (close && !points.empty()) {
        std::size_t const last = coords.size() - d;
        bool differs = false;
        for (std::size_t a = 0; a < d; ++a) differs = differs || !(coords[last + a] == coords[a]);
        if (differs)
            for (std::size_t a = 0; a < d; ++a) coords.push_back(coords[a]);
    }
    // The swap happens only after every check, so a failed call leaves the old coordinates and
    // type in place.
    m_coords.swap(coords);
    m_type = type;
    return 0;
}

double ZELUNCoordSequence::getCoord(std::size_t i, unsigned axis) const
{
    // An index or axis out of range gives NaN instead of reading past the buffer.
    if (i >= getCount() || axis >= dims()) return std::numeric_limits<double>::quiet_NaN();
    return m_coords[i * dims() + axis];
}

// --- Engine forms ---------------------------------------------------------------

namespace {

// What the predicates reach of the object they are called on: its key of
// prepared engine forms and, should it be a surface, where its locator lies.
// Only the object's own members (of ZELUNGMGenericObject, which the surface
// befriends) can take these.
struct Own {
    // The object the predicate was called on, whose engine form is prepared.
    ZELUNGMGenericObject const& object;
    // The object's mutable key; formId() draws a value into it on first use.
    std::atomic<std::uint64_t>& formId;
    // A pointer to the surface's private locator. Only friends of ZELUNGMOrientableSurface can
    // form it, so GeosForms gets it through the object's own members.
    RingLocator ZELUNGMOrientableSurface::*locator;
};

// Builds the engine form of an object from x, y of its vertices, taken in the
// order collect() gives them (so the vertices may first be converted).
struct GeosForms {
    // The object's key, drawn on first use.
    static std::uint64_t formId(std::atomic<std::uint64_t>& key)
    {
        // An id already drawn is reused, so each object keeps one key for its prepared forms.
        std::uint64_t id = key.load(std::memory_order_acquire);
        if (id) return id;
        std::uint64_t fresh = ZELUNGeos::newFormId();
        // If two threads race, compare_exchange keeps the first stored id. The loser gets that id
        // written into `id` and returns it, dropping its own fresh value, so all threads agree on
        // one key.
        return key.compare_exchange_strong(id, fresh, std::memory_order_acq_rel) ? fresh : id;
    }

    // Only x and y are taken; the z of a 3-D sequence is skipped.
    static void collect(ZELUNCoordSequence const& s, std::vector<double>& xy)
    {
        std::size_t const d = s.getCoordDimType() == kGeomCoord3D ? 3 : 2;
        for (std::size_t i = 0; i < s.getCount(); ++i) {
            xy.push_back(s.data()[i * d]);
            xy.push_back(s.data()[i * d + 1]);
        }
    }

    // The order here (outer ring before holes, surfaces in order) must match the order in which
    // build() consumes the buffer. kOther adds nothing.
    static void collect(ZELUNGMGenericObject const& o, std::vector<double>& xy)
    {
        switch (o.getKind()) {
        case Kind::kPoint: {
            auto const& p = static_cast<ZELUNGMPoint const&>(o);
            xy.push_back(p.getX());
            xy.push_back(p.getY());
            break;
        }
        case Kind::kMultiPoint: {
            auto const& m = static_cast<ZELUNGMMultiPoint const&>(o);
            xy.reserve(xy.size() + 2 * m.getNumPoints());
            for (std::size_t i = 0; i < m.getNumPoints(); ++i) {
                xy.push_back(m.getCoords(i).x);
                xy.push_back(m.getCoords(i).y);
            }
            break;
        }
        case Kind::kRing:
            collect(static_cast<ZELUNGMOrientableRing const&>(o).getCoordSequence(), xy);
            break;
        case Kind::kBoundary: {
            auto const& b = static_cast<ZELUNGMOrientableSurfaceBoundary const&>(o);
            collect(b.getOuterRing(), xy);
            for (unsigned i = 0; i < b.getNumHoles(); ++i) collect(b.getHole(i), xy);
            break;
        }
        case Kind::kSurface:
            collect(static_cast<ZELUNGMOrientableSurface const&>(o).getBoundary(), xy);
            break;
        case Kind::kMultiSurface: {
            auto const& m = static_cast<ZELUNGMMultiSurface const&>(o);
            for (std::size_t i = 0; i < m.getNumSurfaces(); ++i) collect(m.getSurface(i), xy);
            break;
        }
        case Kind::kOther:
            break;
        }
    }

    static GEOSCoordSequence* sequence(GEOSContextHandle_t c, double const* xy, std::size_t n)
    {
        // Copies n packed x, y pairs; the zero flags say the buffer has no z and no m.
        return GEOSCoordSeq_copyFromBuffer_r(c, xy, static_cast<unsigned>(n), 0, 0);
    }

    // A line string through the n vertices, or a point when they coincide.
    static GEOSGeometry* linework(GEOSContextHandle_t c, double const* xy, std::size_t n)
    {
        // Vertices that all coincide make a point instead of a line string.
        if (coincide(xy, n)) return GEOSGeom_createPointFromXY_r(c, xy[0], xy[1]);
        GEOSCoordSequence* s = sequence(c, xy, n);
        return s ? GEOSGeom_createLineString_r(c, s) : nullptr;
    }

    static GEOSGeometry* linearRing(GEOSContextHandle_t c, double const* xy, std::size_t n)
    {
        GEOSCoordSequence* s = sequence(c, xy, n);
        return s ? GEOSGeom_createLinearRing_r(c, s) : nullptr;
    }

    static void destroyAll(GEOSContextHandle_t c, std::vector<GEOSGeometry*> const& parts)
    {
        for (GEOSGeometry* g : parts)
            if (g) GEOSGeom_destroy_r(c, g);
    }

    // A collection of the parts, which it owns; null when a part is missing.
    // The engine takes the parts even when it fails, so they are not
    // destroyed here then.
    static GEOSGeometry* collection(GEOSContextHandle_t c, int type, std::vector<GEOSGeometry*>& parts)
    {
        // One missing part fails the whole collection; the parts that were made are destroyed
        // first.
        for (GEOSGeometry* g : parts)
            if (!g) {
                destroyAll(c, parts);
                return nullptr;
            }
        // No parts give an empty collection of the requested type.
        if (parts.empty()) return GEOSGeom_createEmptyCollection_r(c, type);
        return GEOSGeom_createCollection_r(c, type, parts.data(), static_cast<unsigned>(parts.size()));
    }

    static std::size_t countOf(ZELUNGMOrientableRing const& r) { return r.getCoordSequence().getCount(); }

    // The surface: a polygon with holes, or the outer ring's linework when
    // that ring is collinear (its holes are then skipped).
    static GEOSGeometry* surface(GEOSContextHandle_t c, ZELUNGMOrientableSurfaceBoundary const& b, double const*& xy)
    {
        // The cursor moves past the outer ring and every hole before any shape decision. This way
        // the caller's cursor lands on the next surface even when the holes are skipped for a
        // collinear outer ring.
        std::size_t const n = countOf(b.getOuterRing());
        double const* outer = xy;
        xy += 2 * n;
        double const* holes = xy;
        for (unsigned i = 0; i < b.getNumHoles(); ++i) xy += 2 * countOf(b.getHole(i));
        if (collinear(outer, n, 2)) return linework(c, outer, n);
        // Made before the shell, so that running out of memory here leaks
        // nothing.
        std::vector<GEOSGeometry*> inner(b.getNumHoles());
        GEOSGeometry* shell = linearRing(c, outer, n);
        // A failed shell returns before any hole is made, so nothing is left to destroy.
        if (!shell) return nullptr;
        for (unsigned i = 0; i < b.getNumHoles(); ++i) {
            inner[i] = linearRing(c, holes, countOf(b.getHole(i)));
            holes += 2 * countOf(b.getHole(i));
        }
        // If any hole failed, the holes that were made and the shell are destroyed, since no
        // polygon took them.
        for (GEOSGeometry* g : inner)
            if (!g) {
                destroyAll(c, inner);
                GEOSGeom_destroy_r(c, shell);
                return nullptr;
            }
        // The polygon owns its rings, even when the engine fails to make it.
        return GEOSGeom_createPolygon_r(c, shell, inner.data(), static_cast<unsigned>(inner.size()));
    }

    static GEOSGeometry* build(GEOSContextHandle_t c, ZELUNGMGenericObject const& o, double const*& xy)
    {
        switch (o.getKind()) {
        case Kind::kPoint:
            // The cursor is advanced first, then the pair just passed is read through negative
            // offsets.
            xy += 2;
            return GEOSGeom_createPointFromXY_r(c, xy[-2], xy[-1]);
        case Kind::kMultiPoint: {
            auto const& m = static_cast<ZELUNGMMultiPoint const&>(o);
            std::vector<GEOSGeometry*> parts(m.getNumPoints());
            for (GEOSGeometry*& g : parts) {
                g = GEOSGeom_createPointFromXY_r(c, xy[0], xy[1]);
                xy += 2;
            }
            return collection(c, GEOS_MULTIPOINT, parts);
        }
        case Kind::kRing: {
            std::size_t const n = countOf(static_cast<ZELUNGMOrientableRing const&>(o));
            xy += 2 * n;
            // A ring on one line stands for its linework; any other ring becomes a linear ring.
            return collinear(xy - 2 * n, n, 2) ? linework(c, xy - 2 * n, n) : linearRing(c, xy - 2 * n, n);
        }
        case Kind::kBoundary: {
            auto const& b = static_cast<ZELUNGMOrientableSurfaceBoundary const&>(o);
            // A boundary's form is its rings' linework: parts[0] is the outer ring, followed by
            // each hole, all as line strings.
            std::vector<GEOSGeometry*> parts(1 + b.getNumHoles());
            for (std::size_t i = 0; i < parts.size(); ++i) {
                std::size_t const n = countOf(i ? b.getHole(static_cast<unsigned>(i - 1)) : b.getOuterRing());
                GEOSCoordSequence* s = sequence(c, xy, n);
                parts[i] = s ? GEOSGeom_createLineString_r(c, s) : nullptr;
                xy += 2 * n;
            }
            return collection(c, GEOS_MULTILINESTRING, parts);
        }
        case Kind::kSurface:
            return surface(c, static_cast<ZELUNGMOrientableSurface const&>(o).getBoundary(), xy);
        case Kind::kMultiSurface: {
            auto const& m = static_cast<ZELUNGMMultiSurface const&>(o);
            std::vector<GEOSGeometry*> parts(m.getNumSurfaces());
            bool polygons = true;
            for (std::size_t i = 0; i < parts.size(); ++i) {
                parts[i] = surface(c, m.getSurface(i).getBoundary(), xy);
                // If a surface collapsed to linework or a point, or failed, the result becomes a
                // geometry collection rather than a multi-polygon. A null part still fails in
                // collection().
                polygons = polygons && parts[i] && GEOSGeomTypeId_r(c, parts[i]) == GEOS_POLYGON;
            }
            return collection(c, polygons ? GEOS_MULTIPOLYGON : GEOS_GEOMETRYCOLLECTION, parts);
        }
        case Kind::kOther:
            break;
        }
        // kOther has no engine form; evaluateOrThrow turns such objects away before any build.
        return nullptr;
    }

    // The object's own form, for the thread's prepared cache.
    static GEOSGeometry* buildOwn(GEOSContextHandle_t c, void const* source)
    {
        // The object's own vertices are taken unconverted, since the prepared form lives in its
        // own system.
        auto const& o = *static_cast<ZELUNGMGenericObject const*>(source);
        std::vector<double> xy;
        collect(o, xy);
        double const* cursor = xy.data();
        return build(c, o, cursor);
    }

    enum Predicate { kContains, kCovers, kIntersects };

    // Points against a polygon: located through the surface's own exact
    // locator, with the engine's rules (contains: none outside and one
    // inside; covers: none outside; intersects: one not outside).
    static bool locatePoints(RingLocator const& locator, double const* xy, std::size_t n, Predicate predicate)
    {
        // Set once any point lies strictly inside; only kContains needs it.
        bool interior = false;
        for (std::size_t i = 0; i < n; ++i) {
            RingLocator::Location const where = locator.locate(xy[2 * i], xy[2 * i + 1]);
            if (predicate == kIntersects) {
                // For intersects, the first point that is not outside answers true.
                if (where != RingLocator::kExterior) return true;
                continue;
            }
            // For contains and covers, the first point outside answers false.
            if (where == RingLocator::kExterior) return false;
            interior = interior || where == RingLocator::kInterior;
        }
        // After the scan, covers answers n > 0, so an empty multi-point covers nothing. Contains
        // also needs one interior point: points only on the boundary give covers true and contains
        // false.
        return predicate == kCovers ? n > 0 : interior;
    }

    // A predicate; memory running out on the way is kErrOutOfMemory.
    static bool evaluate(Own const& own, ZELUNGMGenericObject const* other, Predicate predicate, long& status)
    {
        // Vectors grown on the way may throw std::bad_alloc; the predicates themselves must not
        // throw.
        try {
            return evaluateOrThrow(own, other, predicate, status);
        } catch (std::bad_alloc const&) {
            status = kErrOutOfMemory;
            return false;
        }
    }

    static bool evaluateOrThrow(Own const& own, ZELUNGMGenericObject const* other, Predicate predicate,
                                long& status)
    {
        ZELUNGMGenericObject const& self = own.object;
        // The status is preset before each group of checks, so each early return carries its
        // reason.
        status = kErrGeomNullArgument;
        if (!other || !self.getFactory() || !other->getFactory()) return false;
        status = kErrGeomUnsupported;
        if (self.getKind() == Kind::kOther || other->getKind() == Kind::kOther) return false;
        std::vector<double> xy;
        collect(*other, xy);
        ZELUNCoordSystem const& from = other->getFactory()->getCoordSystem();
        ZELUNCoordSystem const& to = self.getFactory()->getCoordSystem();
        // The same factory pointer skips the equivalence test entirely; otherwise equivalent
        // systems also skip conversion.
        if (other->getFactory() != self.getFactory() && !sameSystem(from, to)) {
            // The other's x, y pairs are converted in place, xy.size() / 2 points at once.
            status = from.transform(to, xy.data(), xy.size() / 2, 2, nullptr);
            if (status) return false;
        }
        // Points against a polygon need no engine geometry: its locator gives
        // the engine's answer at a fraction of the cost.
        if (self.getKind() == Kind::kSurface && (other->getKind() == Kind::kPoint || other->getKind() == Kind::kMultiPoint)) {
            auto const& s = static_cast<ZELUNGMOrientableSurface const&>(self);
            // With a collinear outer ring, the engine form is linework, not a polygon, so this
            // case goes on to the engine instead of the locator.
            if (!s.getBoundary().getOuterRing().isCollinear()) {
                status = 0;
                return locatePoints(s.*own.locator, xy.data(), xy.size() / 2, predicate);
            }
        }
        // This is called before the engine work; failure() below supplies the status when that
        // work yields nothing.
        ZELUNGeos::clearShortage();
        // The object's prepared form comes from the thread's cache under its key; on a miss it is
        // built by buildOwn from `self`.
        GEOSPreparedGeometry const* prepared = ZELUNGeos::threadPrepared(formId(own.formId), buildOwn, &self);
        if (!prepared) {
            status = ZELUNGeos::failure();
            return false;
        }
        GEOSContextHandle_t const c = ZELUNGeos::threadContext();
        double const* cursor = xy.data();
        // The other object is built from the converted buffer on each call and destroyed right
        // after the test.
        GEOSGeometry* g = build(c, *other, cursor);
        if (!g) {
            status = ZELUNGeos::failure();
            return false;
        }
        char const answer = predicate == kContains ? GEOSPreparedContains_r(c, prepared, g)
                            : predicate == kCovers ? GEOSPreparedCovers_r(c, prepared, g)
                                                   : GEOSPreparedIntersects_r(c, prepared, g);
        GEOSGeom_destroy_r(c, g);
        // The prepared predicates return 0 or 1; any other value is the engine's error.
        if (answer != 0 && answer != 1) {
            status = ZELUNGeos::failure();
            return false;
        }
        status = 0;
        return answer == 1;
    }
};

}  // namespace

// --- Objects --------------------------------------------------------------------

ZELUNGMGenericObject::ZELUNGMGenericObject(sp<ZELUNGMFactory const> factory)
    : ZELUNGMGenericObject(std::move(factory), Kind::kOther)
{
}

ZELUNGMGenericObject::ZELUNGMGenericObject(sp<ZELUNGMFactory const> factory, Kind kind)
    : m_factory(std::move(factory)), m_kind(kind)
{
}

ZELUNGMGenericObject::~ZELUNGMGenericObject() = default;

bool ZELUNGMGenericObject::contains(sp<ZELUNGMGenericObject const> other, long& status, unsigned) const
{
    // The locator's pointer-to-member can be formed here because ZELUNGMGenericObject is a friend
    // of the surface.
    Own const own{*this, m_formId, &ZELUNGMOrientableSurface::m_locator};
    return GeosForms::evaluate(own, other.get(), GeosForms::kContains, status);
}

bool ZELUNGMGenericObject::covers(sp<ZELUNGMGenericObject const> other, long& status, unsigned) const
{
    Own const own{*this, m_formId, &ZELUNGMOrientableSurface::m_locator};
    return GeosForms::evaluate(own, other.get(), GeosForms::kCovers, status);
}

bool ZELUNGMGenericObject::intersects(sp<ZELUNGMGenericObject const> other, long& status, unsigned) const
{
    Own const own{*this, m_formId, &ZELUNGMOrientableSurface::m_locator};
    return GeosForms::evaluate(own, other.get(), GeosForms::kIntersects, status);
}

// Object kinds without their own override cannot be copied.
sp<ZELUNGMGenericObject const> ZELUNGMGenericObject::copyWithFactory(sp<ZELUNGMFactory const>, long& status) const
{
    status = kErrGeomUnsupported;
    return {};
}

ZELUNGMPoint::ZELUNGMPoint(ZELUNGMFactory::Key, sp<ZELUNGMFactory const> factory, double x, double y, double z)
    : ZELUNGMGenericObject(std::move(factory), Kind::kPoint), m_x(x), m_y(y), m_z(z)
{
}

ZELUNGMPoint::~ZELUNGMPoint() = default;

sp<ZELUNGMGenericObject const> ZELUNGMPoint::copyWithFactory(sp<ZELUNGMFactory const> factory, long& status) const
{
    status = kErrGeomNullArgument;
    if (!factory) return {};
    // z is carried through the conversion along with x and y.
    ZELUNArray<ZELUNArray<double>> points(1);
    points[0].resize(3);
    points[0][0] = m_x;
    points[0][1] = m_y;
    points[0][2] = m_z;
    // The source system is this object's factory's system; createPoint then checks the converted x
    // and y again.
    if (!convertInto(getFactory()->getCoordSystem(), *factory, points, status)) return {};
    return factory->createPoint(points[0], status, false, 0);
}

ZELUNGMMultiPoint::ZELUNGMMultiPoint(sp<ZELUNGMFactory const> factory, std::vector<ZELUNVec3<double>> points)
    : ZELUNGMGenericObject(std::move(factory), Kind::kMultiPoint), m_points(std::move(points))
{
}

ZELUNGMMultiPoint::~ZELUNGMMultiPoint() = default;

sp<ZELUNGMGenericObject const> ZELUNGMMultiPoint::copyWithFactory(sp<ZELUNGMFactory const> factory,
                                                                  long& status) const
{
    status = kErrGeomNullArgument;
    if (!factory) return {};
    ZELUNArray<ZELUNArray<double>> points(m_points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].resize(3);
        points[i][0] = m_points[i].x;
        points[i][1] = m_points[i].y;
        points[i][2] = m_points[i].z;
    }
    // All points are converted together, all or nothing.
    if (!convertInto(getFactory()->getCoordSystem(), *factory, points, status)) return {};
    std::vector<sp<ZELUNGMPoint const>> made;
    made.reserve(points.size());
    for (ZELUNArray<double> const& p : points) {
        // Each point is remade through the new factory; the first failure aborts with its status.
        made.push_back(factory->createPoint(p, status, false, 0));
        if (status) return {};
    }
    return factory->createMultiPoint(made, status, false, 0);
}

ZELUNGMOrientableRing::ZELUNGMOrientableRing(sp<ZELUNGMFactory const> factory, sp<ZELUNCoordSequence const> points,
                                             bool collinear)
    : ZELUNGMGenericObject(std::move(factory), Kind::kRing), m_points(std::move(points)), m_collinear(collinear)
{
}

ZELUNGMOrientableRing::~ZELUNGMOrientableRing() = default;

sp<ZELUNGMGenericObject const> ZELUNGMOrientableRing::copyWithFactory(sp<ZELUNGMFactory const> factory,
                                                                      long& status) const
{
    status = kErrGeomNullArgument;
    if (!factory) return {};
    // The packed points are unpacked with their z for 3-D sequences, so the dimension survives
    // conversion.
    ZELUNArray<ZELUNArray<double>> points = pointsOf(*m_points);
    if (!convertInto(getFactory()->getCoordSystem(), *factory, points, status)) return {};
    auto sequence = boost::make_shared<ZELUNCoordSequence>();
    // No closing point is added: the ring is already closed, and createRing checks that closure
    // again after conversion.
    status = sequence->setCoords(points, m_points->getCoordDimType(), false);
    if (status) return {};
    // createRing also recomputes collinearity, since conversion can change whether the vertices
    // lie on one line.
    return factory->createRing(sequence, kGeomCurveLinear, status, false, 0);
}

ZELUNGMOrientableSurfaceBoundary::ZELUNGMOrientableSurfaceBoundary(sp<ZELUNGMFactory const> factory,
                                                                   sp<ZELUNGMOrientableRing const> outer,
                                                                   std::vector<sp<ZELUNGMOrientableRing const>> holes)
    : ZELUNGMGenericObject(std::move(factory), Kind::kBoundary), m_outer(std::move(outer)), m_holes(std::move(holes))
{
}

ZELUNGMOrientableSurfaceBoundary::~ZELUNGMOrientableSurfaceBoundary() = default;

namespace {

// A component copied through `factory`, as its own kind; null with the status
// on failure.
template <class T>
sp<T const> copyOf(T const& part, sp<ZELUNGMFactory const> const& factory, long& status)
{
    // The copy is cast back to the part's own type. A copy that succeeds but is of another type
    // becomes kErrGeomUnsupported.
    sp<T const> copy = boost::dynamic_pointer_cast<T const>(part.copyWithFactory(factory, status));
    if (!status && !copy) status = kErrGeomUnsupported;
    return status ? sp<T const>() : copy;
}

}  // namespace

sp<ZELUNGMGenericObject const> ZELUNGMOrientableSurfaceBoundary::copyWithFactory(sp<ZELUNGMFactory const> factory,
                                                                                 long& status) const
{
    status = kErrGeomNullArgument;
    if (!factory) return {};
    // The outer ring and each hole are copied one by one; the first failure aborts.
    sp<ZELUNGMOrientableRing const> outer = copyOf(*m_outer, factory, status);
    if (status) return {};
    auto holes = boost::make_shared<std::vector<sp<ZELUNGMOrientableRing const>>>();
    for (sp<ZELUNGMOrientableRing const> const& h : m_holes) {
        holes->push_back(copyOf(*h, factory, status));
        if (status) return {};
    }
    // createSurfaceBoundary drops any copied hole that has become collinear.
    return factory->createSurfaceBoundary(outer, holes, status, false, 0);
}

ZELUNGMGenericSurface::ZELUNGMGenericSurface(sp<ZELUNGMFactory const> factory)
    : ZELUNGMGenericObject(std::move(factory))
{
}

ZELUNGMGenericSurface::ZELUNGMGenericSurface(sp<ZELUNGMFactory const> factory, Kind kind)
    : ZELUNGMGenericObject(std::move(factory), kind)
{
}

ZELUNGMGenericSurface::~ZELUNGMGenericSurface() = default;

namespace {

// The rings a surface's points are located against: the outer ring and its
// holes, or the outer ring alone when it is collinear (as the engine form).
RingLocator locatorOf(ZELUNGMOrientableSurfaceBoundary const& b)
{
    // Each ring is read through getCoord(x, y), so z is ignored.
    std::vector<ZELUNArray<ZELUNVector2D>> rings;
    auto add = [&rings](ZELUNGMOrientableRing const& r) {
        ZELUNCoordSequence const& s = r.getCoordSequence();
        ZELUNArray<ZELUNVector2D> ring(s.getCount());
        for (std::size_t i = 0; i < ring.size(); ++i) ring[i] = ZELUNVector2D(s.getCoord(i, 0), s.getCoord(i, 1));
        rings.push_back(std::move(ring));
    };
    add(b.getOuterRing());
    // The holes are skipped for a collinear outer ring, matching surface(), which then builds the
    // outer ring's linework only.
    if (!b.getOuterRing().isCollinear())
        for (unsigned i = 0; i < b.getNumHoles(); ++i) add(b.getHole(i));
    return RingLocator(rings);
}

}  // namespace

ZELUNGMOrientableSurface::ZELUNGMOrientableSurface(sp<ZELUNGMFactory const> factory,
                                                   sp<ZELUNGMOrientableSurfaceBoundary const> boundary)
    : ZELUNGMGenericSurface(std::move(factory), Kind::kSurface),
      m_boundary(std::move(boundary)),
      m_locator(locatorOf(*m_boundary))
{
}

ZELUNGMOrientableSurface::~ZELUNGMOrientableSurface() = default;

bool ZELUNGMOrientableSurface::containsPoint(ZELUNVec3<double> const& point, long& status) const
{
    // The check for a non-finite x or y comes first, so the locator only ever sees finite
    // coordinates.
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
        status = kErrGeomInvalid;
        return false;
    }
    status = 0;
    // Any location other than exterior (interior or boundary) answers true.
    return m_locator.locate(point.x, point.y) != RingLocator::kExterior;
}

sp<ZELUNGMGenericObject const> ZELUNGMOrientableSurface::copyWithFactory(sp<ZELUNGMFactory const> factory,
                                                                         long& status) const
{
    status = kErrGeomNullArgument;
    if (!factory) return {};
    sp<ZELUNGMOrientableSurfaceBoundary const> boundary = copyOf(*m_boundary, factory, status);
    if (status) return {};
    return factory->createSurface(boundary, kGeomSurfacePlanar, status, false, 0);
}

ZELUNGMMultiSurface::ZELUNGMMultiSurface(sp<ZELUNGMFactory const> factory,
                                         std::vector<sp<ZELUNGMOrientableSurface const>> surfaces)
    : ZELUNGMGenericObject(std::move(factory), Kind::kMultiSurface), m_surfaces(std::move(surfaces))
{
}

ZELUNGMMultiSurface::~ZELUNGMMultiSurface() = default;

bool ZELUNGMMultiSurface::containsPoint(ZELUNVec3<double> const& point, long& status) const
{
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
        status = kErrGeomInvalid;
        return false;
    }
    status = 0;
    // The first surface that holds the point answers true.
    for (sp<ZELUNGMOrientableSurface const> const& s : m_surfaces) {
        // Each surface's status is discarded, because the point was already found finite and that
        // is the only check a surface makes.
        long ignored = 0;
        if (s->containsPoint(point, ignored)) return true;
    }
    return false;
}

sp<ZELUNGMGenericObject const> ZELUNGMMultiSurface::copyWithFactory(sp<ZELUNGMFactory const> factory,
                                                                    long& status) const
{
    status = kErrGeomNullArgument;
    if (!factory) return {};
    std::vector<sp<ZELUNGMOrientableSurface const>> surfaces;
    surfaces.reserve(m_surfaces.size());
    for (sp<ZELUNGMOrientableSurface const> const& s : m_surfaces) {
        surfaces.push_back(copyOf(*s, factory, status));
        if (status) return {};
    }
    return factory->createMultiSurface(surfaces, status, false, 0);
}

// --- Factory --------------------------------------------------------------------

ZELUNGMFactory::ZELUNGMFactory(sp<ZELUNCoordSystem const> system, ZELUNGeomCoordDimType type)
    : m_system(system ? *system : ZELUNCoordSystem()), m_type(type)
{
}

ZELUNGMFactory::~ZELUNGMFactory() = default;

sp<ZELUNGMFactory const> ZELUNGMFactory::createFactory(sp<ZELUNCoordSystem const> system,
                                                       ZELUNGeomCoordDimType type)
{
    // A null system or a dimension other than 2-D or 3-D gives a null factory. The factory is
    // owned by a shared pointer from the start, which self() needs.
    if (!system || (type != kGeomCoord2D && type != kGeomCoord3D)) return {};
    return sp<ZELUNGMFactory const>(new ZELUNGMFactory(std::move(system), type));
}

sp<ZELUNGMFactory const> ZELUNGMFactory::self(long& status) const
{
    // Recovers the owning shared pointer, so each object made keeps its factory alive. A factory
    // no shared pointer owns gives kErrGeomNullArgument.
    sp<ZELUNGMFactory const> me = weak_from_this().lock();
    status = me ? 0 : kErrGeomNullArgument;
    return me;
}

sp<ZELUNGMPoint> ZELUNGMFactory::createPoint(ZELUNArray<double> const& point, long& status, bool, unsigned) const
{
    sp<ZELUNGMFactory const> me = self(status);
    if (!me) return {};
    // At least x and y are needed; a third value becomes z, otherwise z is 0.
    if (point.size() < 2) {
        status = kErrBadCoordPoint;
        return {};
    }
    if (!std::isfinite(point[0]) || !std::isfinite(point[1])) {
        status = kErrGeomInvalid;
        return {};
    }
    return boost::make_shared<ZELUNGMPoint>(Key(), std::move(me), point[0], point[1], point.size() > 2 ? point[2] : 0.0);
}

sp<ZELUNGMPoint> ZELUNGMFactory::createPoint(ZELUNPoint<double> const& point, long& status, bool, unsigned) const
{
    sp<ZELUNGMFactory const> me = self(status);
    if (!me) return {};
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
        status = kErrGeomInvalid;
        return {};
    }
    return boost::make_shared<ZELUNGMPoint>(Key(), std::move(me), point.x, point.y, point.z);
}

sp<ZELUNGMMultiPoint> ZELUNGMFactory::createMultiPoint(std::vector<sp<ZELUNGMPoint const>> const& points,
                                                       long& status, bool, unsigned) const
{
    sp<ZELUNGMFactory const> me = self(status);
    if (!me) return {};
    std::vector<ZELUNVec3<double>> coords(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // A null point anywhere in the list aborts the whole multi-point.
        if (!points[i]) {
            status = kErrGeomNullArgument;
            return {};
        }
        coords[i] = ZELUNVec3<double>(points[i]->getX(), points[i]->getY(), points[i]->getZ());
    }
    return sp<ZELUNGMMultiPoint>(new ZELUNGMMultiPoint(std::move(me), std::move(coords)));
}

sp<ZELUNGMOrientableRing> ZELUNGMFactory::createRing(sp<ZELUNCoordSequence const> points,
                                                     ZELUNGeomCurveInterpType type, long& status, bool,
                                                     unsigned) const
{
    sp<ZELUNGMFactory const> me = self(status);
    if (!me) return {};
    if (!points) {
        status = kErrGeomNullArgument;
        return {};
    }
    if (type != kGeomCurveLinear) {
        status = kErrGeomUnsupported;
        return {};
    }
    std::size_t const n = points->getCount();
    std::size_t const d = points->getCoordDimType() == kGeomCoord3D ? 3 : 2;
    double const* c = points->data();
    // A ring needs at least 4 points, its first x and y equal to its last, and every stored
    // coordinate (z included) finite. A closed triangle has 4 points.
    bool valid = n >= 4 && c[0] == c[(n - 1) * d] && c[1] == c[(n - 1) * d + 1];
    for (std::size_t i = 0; valid && i < n * d; ++i) valid = std::isfinite(c[i]);
    if (!valid) {
        status = kErrGeomInvalid;
        return {};
    }
    // The stride d lets collinearity be checked directly on a 3-D sequence.
    bool const flat = collinear(c, n, d);
    return sp<ZELUNGMOrientableRing>(new ZELUNGMOrientableRing(std::move(me), std::move(points), flat));
}

sp<ZELUNGMOrientableSurfaceBoundary> ZELUNGMFactory::createSurfaceBoundary(
    sp<ZELUNGMOrientableRing const> outer, sp<std::vector<sp<ZELUNGMOrientableRing const>> const> holes,
    long& status, bool, unsigned) const
{
    sp<ZELUNGMFactory const> me = self(status);
    if (!me) return {};
    // A null outer ring, or else the first null hole, sets the status. The holes are still
    // scanned, but the call returns before building.
    if (!outer) status = kErrGeomNullArgument;
    std::vector<sp<ZELUNGMOrientableRing const>> inner;
    if (holes) {
        for (sp<ZELUNGMOrientableRing const> const& h : *holes)
            if (!status && !h) status = kErrGeomNullArgument;
        // A hole on one line encloses nothing: without it the surface keeps
        // the same interior, and its engine form stays a valid polygon.
        inner.reserve(holes->size());
        for (sp<ZELUNGMOrientableRing const> const& h : *holes)
            if (h && !h->isCollinear()) inner.push_back(h);
    }
    if (status) return {};
    return sp<ZELUNGMOrientableSurfaceBoundary>(
        new ZELUNGMOrientableSurfaceBoundary(std::move(me), std::move(outer), std::move(inner)));
}

sp<ZELUNGMOrientableSurface> ZELUNGMFactory::createSurface(sp<ZELUNGMOrientableSurfaceBoundary const> boundary,
                                                           ZELUNGeomSurfaceInterpType type, long& status, bool,
                                                           unsigned) const
{
    sp<ZELUNGMFactory const> me = self(status);
    if (!me) return {};
    if (!boundary) {
        status = kErrGeomNullArgument;
        return {};
    }
    // Only planar surfaces are supported.
    if (type != kGeomSurfacePlanar) {
        status = kErrGeomUnsupported;
        return {};
    }
    return sp<ZELUNGMOrientableSurface>(new ZELUNGMOrientableSurface(std::move(me), std::move(boundary)));
}

sp<ZELUNGMMultiSurface> ZELUNGMFactory::createMultiSurface(std::vector<sp<ZELUNGMOrientableSurface const>> const& surfaces,
                                                           long& status, bool, unsigned) const
{
    sp<ZELUNGMFactory const> me = self(status);
    if (!me) return {};
    // A null surface anywhere in the list aborts the whole multi-surface.
    for (sp<ZELUNGMOrientableSurface const> const& s : surfaces)
        if (!s) {
            status = kErrGeomNullArgument;
            return {};
        }
    return sp<ZELUNGMMultiSurface>(new ZELUNGMMultiSurface(std::move(me), surfaces));
}

}  // namespace HPGEOM_3_13_0
