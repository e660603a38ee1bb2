#pragma once

// The chunked list driver of the query shapes. Library-internal: each
// shape's translation unit includes it and instantiates the driver for its
// own inline per-point test.

#include <cstring>
#include <memory>
#include <new>
#include <typeinfo>

#include "zorvsupport/datavector/TDataVector1D.h"
#include "zorvsupport/query/Polyhedron.h"
#include "zorvsupport/query/QueryShortage.h"

namespace ZORV_3_13_0_ {
namespace DataSet {

// What the list driver takes of one shape, made by the shape's own members
// (ZORV_SHAPE_FRAME below; the steps are protected members of Polyhedron):
// whether its frame leaves positions as they are, whether it projects
// (points then hold exactly 3 values, else at least 3), and toFrame(xyz, n,
// failed), Polyhedron::toFrame in its mode.
template <class ToFrame>
struct ShapeFrame {
    bool asGiven;
    bool project;
    ToFrame toFrame;
};

template <class ToFrame>
ShapeFrame<ToFrame> shapeFrame(bool asGiven, bool project, ToFrame toFrame)
{
    return ShapeFrame<ToFrame>{asGiven, project, toFrame};
}

// The list, 3-vector and box queries of a shape class itself over its own
// inline per-point test `inside(x, y, z)`: no virtual call, allocation or
// engine call per point. A subclass of the shape, which may override its
// tests, takes the element-by-element path through the virtual tests
// instead (ZORV_SHAPE_QUERIES_IN).
//
// Stack: a single position costs a few doubles; lists that need a
// conversion are converted in batches of kBatchPoints held on the heap, or
// of kStackPoints on the stack for short lists (and when the heap has no
// room), so no frame here comes near 8 KiB.
struct ListDriver {
    static constexpr std::size_t kBatchPoints = 1024;  // 24 KiB of x, y, z
    static constexpr std::size_t kStackPoints = 128;   // 3 KiB

    // Room for one batch of positions.
    class Batch {
    public:
        explicit Batch(std::size_t n)
        {
            if (n > kStackPoints) m_heap.reset(new (std::nothrow) Room);
        }
        double* xyz() { return m_heap ? m_heap->xyz : m_xyz; }
        unsigned char* failed() { return m_heap ? m_heap->failed : m_failed; }
        std::size_t size() const { return m_heap ? kBatchPoints : kStackPoints; }

    private:
        struct Room {
            double xyz[3 * kBatchPoints];
            unsigned char failed[kBatchPoints];
        };
        std::unique_ptr<Room> m_heap;
        double m_xyz[3 * kStackPoints];
        unsigned char m_failed[kStackPoints];
    };

    static bool countOk(ZELUNArray<double> const& p, bool project) { return project ? p.size() == 3 : p.size() >= 3; }

    // Point lists: a point without the values the frame needs, or a failed
    // conversion anywhere, makes the answer false; a conversion short of
    // memory throws std::bad_alloc. contains stops at the first point
    // outside; interacts keeps converting after the first point inside,
    // since a later failure still makes it false.
    template <class ToFrame, class Inside>
    static bool points(ShapeFrame<ToFrame> frame, ZELUNArray<ZELUNArray<double>> const& points, bool any,
                       Inside inside)
    {
        if (frame.asGiven) return pointsAsGiven(points, any, frame.project, inside);
        return pointsInBatches(frame, points, any, inside);
    }

    template <class Inside>
    static bool pointsAsGiven(ZELUNArray<ZELUNArray<double>> const& points, bool any, bool project, Inside inside)
    {
        bool found = false;
        for (ZELUNArray<double> const& p : points) {
            if (!countOk(p, project)) return false;
            if (found) continue;
            bool const in = inside(p[0], p[1], p[2]);
            if (!any && !in) return false;
            found = any && in;
        }
        return any ? found : true;
    }

    template <class ToFrame, class Inside>
    __attribute__((noinline)) static bool pointsInBatches(ShapeFrame<ToFrame> frame,
                                                          ZELUNArray<ZELUNArray<double>> const& points, bool any,
                                                          Inside inside)
    {
        Batch batch(points.size());
        double* const xyz = batch.xyz();
        std::size_t const size = batch.size();
        bool const project = frame.project;
        bool found = false;
        for (std::size_t start = 0; start < points.size(); start += size) {
            std::size_t const n = points.size() - start < size ? points.size() - start : size;
            for (std::size_t i = 0; i < n; ++i) {
                ZELUNArray<double> const& p = points[start + i];
                if (!countOk(p, project)) return false;
                std::memcpy(xyz + 3 * i, p.data(), 3 * sizeof(double));
            }
            if (detail::throwOnShortage(frame.toFrame(xyz, n, batch.failed()))) return false;
            if (found) continue;
            for (std::size_t i = 0; i < n; ++i) {
                bool const in = inside(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
                if (!any && !in) return false;
                if (any && in) {
                    found = true;
                    break;
                }
            }
        }
        return any ? found : true;
    }

    // 3-vector lists, element by element: an element whose conversion failed
    // does not pass. contains stops at the first element that does not pass,
    // interacts at the first that does.
    template <class ToFrame, class Inside>
    static bool vectors(ShapeFrame<ToFrame> frame, TDataVector1D<TDataType<11>> const& vectors, bool any,
                        Inside inside)
    {
        static_assert(sizeof(ZELUNVec3<double>) == 3 * sizeof(double), "packed 3-vectors");
        auto const* v = static_cast<ZELUNVec3<double> const*>(vectors.getConstDataPtr());
        std::size_t const n = vectors.size();
        if (frame.asGiven) {
            for (std::size_t i = 0; i < n; ++i)
                if (inside(v[i].x, v[i].y, v[i].z) == any) return any;
            return !any;
        }
        return vectorsInBatches(frame, v, n, any, inside);
    }

    template <class ToFrame, class Inside>
    __attribute__((noinline)) static bool vectorsInBatches(ShapeFrame<ToFrame> frame,
                                                           ZELUNVec3<double> const* vectors, std::size_t n, bool any,
                                                           Inside inside)
    {
        Batch batch(n);
        double* const xyz = batch.xyz();
        unsigned char const* const failed = batch.failed();
        std::size_t const size = batch.size();
        for (std::size_t start = 0; start < n; start += size) {
            std::size_t const count = n - start < size ? n - start : size;
            std::memcpy(xyz, vectors + start, count * sizeof(ZELUNVec3<double>));
            detail::throwOnShortage(frame.toFrame(xyz, count, batch.failed()));
            for (std::size_t i = 0; i < count; ++i) {
                bool const pass = !failed[i] && inside(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
                if (pass == any) return any;
            }
        }
        return !any;
    }

    template <class ToFrame, class Inside>
    static bool vector(ShapeFrame<ToFrame> frame, ZELUNVec3<double> const& vector, Inside inside)
    {
        double xyz[3] = {vector.x, vector.y, vector.z};
        unsigned char failed = 0;
        if (!frame.asGiven) detail::throwOnShortage(frame.toFrame(xyz, 1, &failed));
        return !failed && inside(xyz[0], xyz[1], xyz[2]);
    }

    // A box's 8 corners (Polyhedron::cornersOf), converted in place: all
    // inside, or false when the conversion failed.
    template <class ToFrame, class Inside>
    static bool corners(ShapeFrame<ToFrame> frame, double xyz[24], Inside inside)
    {
        unsigned char failed[8];
        if (detail::throwOnShortage(frame.toFrame(xyz, 8, failed))) return false;
        for (int c = 0; c < 8; ++c)
            if (!inside(xyz[3 * c], xyz[3 * c + 1], xyz[3 * c + 2])) return false;
        return true;
    }
};

// The frame of the shape whose member this is, positions brought into it as
// `mode` says.
#define ZORV_SHAPE_FRAME(mode)                                                                     \
    shapeFrame(framesAsGiven(mode), (mode) == FrameMode::kProject,                                 \
               [this](double* xyz, std::size_t n, unsigned char* failed) { return toFrame(xyz, n, failed, mode); })

// The list, 3-vector and box-containment queries of a shape class whose
// private test() gives its per-point test, with positions brought into the
// frame as `mode` says: the driver for the class itself, the
// element-by-element path for a subclass.
#define ZORV_SHAPE_QUERIES_IN(Shape, mode)                                                         \
    bool Shape::own() const { return typeid(*this) == typeid(Shape); }                            \
    bool Shape::contains(ZELUNArray<double> const& point) const                                    \
    {                                                                                              \
        return test()(point[0], point[1], point[2]);                                               \
    }                                                                                              \
    bool Shape::contains(ZELUNArray<ZELUNArray<double>> const& points) const                       \
    {                                                                                              \
        if (!own()) return listByElement(points, false, mode);                                     \
        return ListDriver::points(ZORV_SHAPE_FRAME(mode), points, false, test());                  \
    }                                                                                              \
    bool Shape::interacts(ZELUNArray<ZELUNArray<double>> const& points) const                      \
    {                                                                                              \
        if (!own()) return listByElement(points, true, mode);                                      \
        return ListDriver::points(ZORV_SHAPE_FRAME(mode), points, true, test());                   \
    }                                                                                              \
    bool Shape::contains(TDataVector1D<TDataType<11>> const& vectors) const                        \
    {                                                                                              \
        if (!own()) return Polyhedron::contains(vectors);                                          \
        return ListDriver::vectors(ZORV_SHAPE_FRAME(mode), vectors, false, test());                \
    }                                                                                              \
    bool Shape::interacts(TDataVector1D<TDataType<11>> const& vectors) const                       \
    {                                                                                              \
        if (!own()) return Polyhedron::interacts(vectors);                                         \
        return ListDriver::vectors(ZORV_SHAPE_FRAME(mode), vectors, true, test());                 \
    }                                                                                              \
    bool Shape::contains(ZELUNVec3<double> const& vector) const                                    \
    {                                                                                              \
        if (own()) return ListDriver::vector(ZORV_SHAPE_FRAME(mode), vector, test());              \
        ZELUNArray<double> point(3);                                                               \
        point[0] = vector.x;                                                                       \
        point[1] = vector.y;                                                                       \
        point[2] = vector.z;                                                                       \
        bool const project = (mode) == FrameMode::kProject;                                        \
        long const status = detail::throwOnShortage(project ? transform(point) : changeCoordSys(point)); \
        return !status && contains(point);                                                         \
    }                                                                                              \
    bool Shape::contains(ZELUNnBox<double, 3> const& box) const                                    \
    {                                                                                              \
        if (own()) {                                                                               \
            double xyz[24];                                                                        \
            cornersOf(box, xyz);                                                                   \
            return ListDriver::corners(ZORV_SHAPE_FRAME(mode), xyz, test());                       \
        }                                                                                          \
        ZELUNArray<ZELUNArray<double>> corners;                                                    \
        getBBArray(corners, box);                                                                  \
        return listByElement(corners, false, mode);                                                \
    }

// Converted and projected through the matrix, as the boxes and extruded
// polygons take positions.
#define ZORV_SHAPE_QUERIES(Shape) ZORV_SHAPE_QUERIES_IN(Shape, Polyhedron::FrameMode::kProject)

}  // namespace DataSet
}  // namespace ZORV_3_13_0_
