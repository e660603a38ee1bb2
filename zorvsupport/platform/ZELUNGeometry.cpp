/*
 * Implements the point and area geometries declared in ZELUNGeometry.h. A point keeps its x and y
 * and gets kErrGeomInvalid when either is not finite. An area is built once into an immutable
 * Shape held by a shared pointer: the open ring, its vertices as 2-value arrays, an exact
 * RingLocator and the extent. Copies and clones share that Shape. Each predicate first merges the
 * two geometries' statuses, then converts the other geometry's coordinates into this one's system
 * unless the systems are equivalent. Point tests go through the locator; area-against-area tests
 * hand the converted vertices to the engine under the shape's id.
 */
#include "zorvsupport/platform/ZELUNGeometry.h"

#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "zorvsupport/StatusCodes.h"
#include "zorvsupport/platform/ExactPredicates.h"
#include "zorvsupport/platform/GeosEngine.h"
#include "zorvsupport/platform/GeosThreadCache.h"
#include "zorvsupport/platform/RingLocator.h"
#include "zorvsupport/platform/ZELUNAreaGeometry.h"
#include "zorvsupport/platform/ZELUNPointGeometry.h"

using ZELUNCompGeom::RingLocator;
using ZELUNCompGeom::ZELUNVector2D;
using namespace ZORV_3_13_0_::DataSet;

namespace {

// Fills the extent of a geometry that was not built, so callers see NaN corners instead of made-up
// bounds.
double const kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds the 2-value x, y array form used for extents and for the shape's points.
ZELUNArray<double> pair(double x, double y)
{
    ZELUNArray<double> p(2);
    p[0] = x;
    p[1] = y;
    return p;
}

// Whether coordinates of `from` need no conversion into `to`. The same
// system object (or equal text) is checked before asking the engine.
bool sameSystem(ZELUNCoordSystem const& from, ZELUNCoordSystem const& to)
{
    // An invalid `from` never counts as the same system, so its coordinates go through transform
    // rather than being compared as given. Identity or operator== short-circuits the costlier
    // isEqual check.
    return from.isValid() && (from == to || from.isEqual(to, true));
}

// The first failing status of the two geometries, or 0.
long statusOf(ZELUNGeometry const& a, ZELUNGeometry const& b)
{
    // This geometry's own status wins: when both are nonzero, the caller sees this one's.
    return a.getStatus() ? a.getStatus() : b.getStatus();
}

}  // namespace

ZELUNGeometry::ZELUNGeometry(ZELUNCoordSystem const& system, long status) : m_system(system), m_status(status) {}
ZELUNGeometry::ZELUNGeometry(ZELUNGeometry const& other) = default;
ZELUNGeometry& ZELUNGeometry::operator=(ZELUNGeometry const& other) = default;
ZELUNGeometry::~ZELUNGeometry() = default;

// --- Points -------------------------------------------------------------------

ZELUNPointGeometry::ZELUNPointGeometry(ZELUNCoordSystem const& system, double x, double y)
    : ZELUNGeometry(system, std::isfinite(x) && std::isfinite(y) ? 0 : kErrGeomInvalid), m_x(x), m_y(y)
{
}

ZELUNPointGeometry::ZELUNPointGeometry(ZELUNPointGeometry const& other) = default;
ZELUNPointGeometry& ZELUNPointGeometry::operator=(ZELUNPointGeometry const& other) = default;
ZELUNPointGeometry::~ZELUNPointGeometry() = default;

ZELUNType<ZELUNGeometry> ZELUNPointGeometry::clone() const
{
    return ZELUNType<ZELUNGeometry>(new ZELUNPointGeometry(*this));
}

ZELUNArray<double> ZELUNPointGeometry::getMinPoint() const
{
    // A point that failed to build reports NaN for both corners rather than its stored, non-finite
    // values.
    return getStatus() ? pair(kNaN, kNaN) : pair(m_x, m_y);
}

ZELUNArray<double> ZELUNPointGeometry::getMaxPoint() const
{
    // A point's extent is degenerate, so its max corner is its min corner.
    return getMinPoint();
}

bool ZELUNPointGeometry::containsPoint(ZELUNPointGeometry const& point, int, long& status) const
{
    // The merged status comes first, so a failed point on either side answers false before any
    // conversion.
    status = statusOf(*this, point);
    if (status) return false;
    // A local copy lets transform work in place without touching the argument.
    double xy[2] = {point.m_x, point.m_y};
    if (!sameSystem(point.getCoordSystem(), getCoordSystem())) {
        status = point.getCoordSystem().transform(getCoordSystem(), xy, 1, 2, nullptr);
        if (status) return false;
    }
    // Exact equality, also after conversion: (1, 2) against (1, 2.0000001) answers false. A
    // converted point matches only if the transform lands exactly on m_x, m_y.
    return xy[0] == m_x && xy[1] == m_y;
}

bool ZELUNPointGeometry::coversPoint(ZELUNPointGeometry const& point, int mode, long& status) const
{
    // A point has no boundary apart from itself under this rule, so covers runs the same test as
    // contains.
    return containsPoint(point, mode, status);
}

bool ZELUNPointGeometry::containsArea(ZELUNAreaGeometry const& area, int, long& status) const
{
    // A point never contains an area. The status is still set, so a caller can tell a failing
    // geometry from a plain false.
    status = statusOf(*this, area);
    return false;
}

bool ZELUNPointGeometry::isDisjointFromArea(ZELUNAreaGeometry const& area, int mode, long& status) const
{
    status = statusOf(*this, area);
    if (status) return false;
    // Disjointness is asked of the area: the point is disjoint exactly when the area does not
    // cover it.
    bool const covered = area.coversPoint(*this, mode, status);
    // A failure in coversPoint answers false, never "disjoint".
    return !status && !covered;
}

// --- Areas --------------------------------------------------------------------

struct ZELUNAreaGeometryShape {
    // Stays 0 when the ring is empty. Otherwise it is drawn once per shape, and every copy of the
    // area shares it, so all copies key the same per-thread engine entry.
    std::uint64_t id = 0;
    ZELUNArray<ZELUNVector2D> ring;  // as given, open
    ZELUNArray<ZELUNArray<double>> points;  // the same vertices as 2-value arrays
    RingLocator locator;
    // Stays NaN until makeShape finds an area, so an unbuilt area reports NaN corners.
    double minX = kNaN, minY = kNaN, maxX = kNaN, maxY = kNaN;
};

namespace {

// The vertices of the first `count` points, or an empty array when they do
// not make an area.
ZELUNArray<ZELUNVector2D> verticesOf(ZELUNArray<ZELUNArray<double>> const& points, unsigned count)
{
    ZELUNArray<ZELUNVector2D> ring;
    // Fewer than 3 vertices, or a count beyond the points given, makes no area.
    if (count < 3 || count > points.size()) return ring;
    ring.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        ZELUNArray<double> const& p = points[i];
        // A single point with fewer than 2 values or a non-finite x or y rejects the whole ring.
        if (p.size() < 2 || !std::isfinite(p[0]) || !std::isfinite(p[1])) return ZELUNArray<ZELUNVector2D>();
        ring[i] = ZELUNVector2D(p[0], p[1]);
    }
    // An area needs a vertex off the line through the first and another.
    std::size_t other = 1;
    while (other < count && ring[other].x == ring[0].x && ring[other].y == ring[0].y) ++other;
    // The scan skips vertices equal to the first; then any vertex that is off the line through it
    // answers yes. For (0,0),(0,0),(1,1),(2,2), `other` is 2 and the orientation at i = 3 is 0, so
    // the result is empty. For (0,0),(1,0),(0,1) it is nonzero, so the ring is kept. If all
    // vertices coincide, `other` reaches count and nothing is kept.
    for (std::size_t i = other + 1; i < count; ++i)
        if (ZELUNCompGeom::Exact::orient(ring[0].x, ring[0].y, ring[other].x, ring[other].y, ring[i].x, ring[i].y))
            return ring;
    return ZELUNArray<ZELUNVector2D>();
}

// The shape of the first `count` points; its ring stays empty when they do
// not make an area.
std::shared_ptr<ZELUNAreaGeometry::Shape const> makeShape(ZELUNArray<ZELUNArray<double>> const& points,
                                                          unsigned count)
{
    auto shape = std::make_shared<ZELUNAreaGeometry::Shape>();
    shape->ring = verticesOf(points, count);
    // An empty ring leaves id 0 and the NaN extent. The constructor then turns the empty ring into
    // kErrGeomInvalid.
    if (shape->ring.empty()) return shape;
    shape->id = ZELUNGeos::newFormId();  // never reused: keys the per-thread engine cache
    // The locator is built once here and shared by every copy through the Shape.
    shape->locator = RingLocator(shape->ring);
    shape->points.resize(shape->ring.size());
    for (std::size_t i = 0; i < shape->ring.size(); ++i) shape->points[i] = pair(shape->ring[i].x, shape->ring[i].y);
    // The extent is seeded with the first vertex, so the fmin/fmax scan needs no sentinel.
    shape->minX = shape->maxX = shape->ring[0].x;
    shape->minY = shape->maxY = shape->ring[0].y;
    for (ZELUNVector2D const& v : shape->ring) {
        shape->minX = std::fmin(shape->minX, v.x);
        shape->minY = std::fmin(shape->minY, v.y);
        shape->maxX = std::fmax(shape->maxX, v.x);
        shape->maxY = std::fmax(shape->maxY, v.y);
    }
    return shape;
}

}  // namespace

// The rotation and the five flags are accepted and ignored: the vertices are kept in the given
// order.
ZELUNAreaGeometry::ZELUNAreaGeometry(ZELUNCoordSystem const& system, ZELUNArray<ZELUNArray<double>> const& ring,
                                     unsigned count, ZELUN::ROTATE_DIR, bool, bool, bool, bool, bool)
    : ZELUNAreaGeometry(system, makeShape(ring, count))
{
}

// The base is initialized first, so getCoordSystem() already holds the stored copy. Its
// definition's address and validity are cached here for takesAsGiven.
ZELUNAreaGeometry::ZELUNAreaGeometry(ZELUNCoordSystem const& system, std::shared_ptr<Shape const> shape)
    : ZELUNGeometry(system, shape->ring.empty() ? kErrGeomInvalid : 0),
      m_shape(std::move(shape)),
      m_systemId(&getCoordSystem().definition()),
      m_systemValid(getCoordSystem().isValid())
{
}

// Decides whether coordinates from `system` can be used without conversion. Checking the shared
// definition address first avoids the equivalence test for points that come from copies of this
// area's system.
bool ZELUNAreaGeometry::takesAsGiven(ZELUNCoordSystem const& system) const
{
    if (&system.definition() == m_systemId) return m_systemValid;  // a copy of the same system
    return sameSystem(system, getCoordSystem());
}

ZELUNAreaGeometry::ZELUNAreaGeometry(ZELUNAreaGeometry const& other) = default;
ZELUNAreaGeometry& ZELUNAreaGeometry::operator=(ZELUNAreaGeometry const& other) = default;
ZELUNAreaGeometry::~ZELUNAreaGeometry() = default;

ZELUNArray<ZELUNArray<double>> const& ZELUNAreaGeometry::getPoints() const
{
    // Empty for an area that failed to build.
    return m_shape->points;
}

ZELUNType<ZELUNGeometry> ZELUNAreaGeometry::clone() const
{
    return ZELUNType<ZELUNGeometry>(new ZELUNAreaGeometry(*this));
}

ZELUNArray<double> ZELUNAreaGeometry::getMinPoint() const
{
    return pair(m_shape->minX, m_shape->minY);
}

ZELUNArray<double> ZELUNAreaGeometry::getMaxPoint() const
{
    return pair(m_shape->maxX, m_shape->maxY);
}

// Returns -1 on any failure, otherwise the locator's location for the converted point.
int ZELUNAreaGeometry::locate(ZELUNPointGeometry const& point, long& status) const
{
    status = statusOf(*this, point);
    if (status) return -1;
    // Two doubles on the stack: no allocation per point.
    double xy[2] = {point.getX(), point.getY()};
    if (!takesAsGiven(point.getCoordSystem())) {
        status = point.getCoordSystem().transform(getCoordSystem(), xy, 1, 2, nullptr);
        if (status) return -1;
    }
    return m_shape->locator.locate(xy[0], xy[1]);
}

bool ZELUNAreaGeometry::containsPoint(ZELUNPointGeometry const& point, int, long& status) const
{
    // A failed locate gives -1, never kInterior, so a failure answers false.
    return locate(point, status) == RingLocator::kInterior;
}

bool ZELUNAreaGeometry::coversPoint(ZELUNPointGeometry const& point, int, long& status) const
{
    return locate(point, status) >= RingLocator::kBoundary;
}

// Shared by containsArea (covers) and isDisjointFromArea (intersects). An unbuilt `other` is
// stopped by the status check, so its ring is never empty below.
bool ZELUNAreaGeometry::areaPredicate(ZELUNAreaGeometry const& other, bool covers, long& status) const
{
    status = statusOf(*this, other);
    if (status) return false;
    ZELUNArray<ZELUNVector2D> const& ring = other.m_shape->ring;
    std::vector<double> xy;
    // The buffer is allocated under try, so running out of memory becomes kErrOutOfMemory and the
    // predicates keep throwing nothing.
    try {
        xy.resize(2 * ring.size());
    } catch (std::bad_alloc const&) {
        status = kErrOutOfMemory;
        return false;
    }
    // The ring is flattened into x, y pairs so transform can convert all vertices in one call, in
    // place.
    for (std::size_t i = 0; i < ring.size(); ++i) {
        xy[2 * i] = ring[i].x;
        xy[2 * i + 1] = ring[i].y;
    }
    // Vertices are converted one by one; the edges between them stay straight.
    if (!takesAsGiven(other.getCoordSystem())) {
        status = other.getCoordSystem().transform(getCoordSystem(), xy.data(), ring.size(), 2, nullptr);
        if (status) return false;
    }
    bool answer = false;
    // The engine tests this shape's ring, prepared per thread under m_shape->id, against the
    // other's converted vertices. Containment uses covers, so boundary contact is allowed.
    status = ZELUNGeos::evaluate(m_shape->id, m_shape->ring, covers ? ZELUNGeos::kCovers : ZELUNGeos::kIntersects,
                                 xy.data(), ring.size(), answer);
    return !status && answer;
}

bool ZELUNAreaGeometry::containsArea(ZELUNAreaGeometry const& area, int, long& status) const
{
    return areaPredicate(area, true, status);
}

bool ZELUNAreaGeometry::isDisjointFromArea(ZELUNAreaGeometry const& area, int, long& status) const
{
    // On a failure, the status is set and the answer is false, not "disjoint".
    bool const intersects = areaPredicate(area, false, status);
    return !status && !intersects;
}
