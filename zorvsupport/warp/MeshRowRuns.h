#pragma once

// Library-internal: the run form of a row of a mesh transform, which its
// transformRow and the row worker share. A row's points come as runs:
// through one matrix, from the positions stored for an exact leaf, without
// a source position, and (off the pixel centres) one by one on the exact
// path.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zorvsupport/warp/MeshRefinement.h"
#include "zorvsupport/warp/MeshReprojectionTransform.h"
#include "zorvsupport/warp/RunSampling.h"

namespace ZORV_3_13_0_ {
namespace DataSet {
namespace WarpUtils {

// The mesh's internals for the library's walks: its protected accessor made
// public here, where hosts do not see it. Never constructed.
struct MeshView final : MeshReprojectionTransform {
    using MeshReprojectionTransform::internalsOf;
};

// The points (c + 0.5, y) for c in [first, end) through `mesh`, each as
// transformPoint answers it, handed to `runs` in order of c:
// - runs.outside(c, e): the points [c, e) have no source position (outside
//   the box, in a mesh without cells, beyond a stopped construction);
// - runs.matrix(m, c, e): the points [c, e) lie under one matrix, their
//   positions those of runPositions(m, c, e - c, ...);
// - runs.stored(xy, c, e): the points [c, e) are pixel centres of an exact
//   leaf, their stored positions x, y at xy[2 (c' - c)] (a NaN x: no source
//   position);
// - runs.exact(c): point c of an exact leaf without a stored position; it
//   takes the exact path (meshExactPosition) and returns 0 to go on, or a
//   status that ends the walk and is returned.
// Rows of pixel centres (y = r + 0.5, r below 2^32) with columns below 2^32
// never call exact(). Returns 0 or the status exact() returned.
template <class Runs>
long meshRowRuns(MeshReprojectionTransform const& mesh, double y, std::size_t first, std::size_t end, Runs& runs)
{
    MeshInternals const* in = MeshView::internalsOf(mesh);
    std::vector<ZELUNCompGeom::ZELUNMatrix3D> const& matrices = mesh.matrices();
    ZELUNnBox<double, 2> const& box = mesh.box();
    std::int64_t const perRow = mesh.cellsPerRow();
    std::size_t c = first;
    if (in && !matrices.empty() && y >= box.low[1] && y <= box.high[1]) {
        std::vector<std::int64_t> const& starts = in->columnStarts;
        // Left of the box.
        std::size_t const left = std::min(static_cast<std::size_t>(std::max<std::int64_t>(starts.front(), 0)), end);
        if (c < left) {
            runs.outside(c, left);
            c = left;
        }
        MeshGeometry const& g = in->geometry;
        std::int64_t const i = g.cellAlong(1, y);
        double const r = y - 0.5;
        bool const centreRow = r == std::floor(r);
        std::int64_t j = static_cast<std::int64_t>(
                             std::upper_bound(starts.begin(), starts.end(), static_cast<std::int64_t>(c)) -
                             starts.begin()) -
                         1;
        for (; j < perRow && c < end; ++j) {
            std::size_t const cellEnd = std::min(static_cast<std::size_t>(in->columnsOf(j).hi), end);
            auto const index = static_cast<std::size_t>(i * perRow + j);
            if (index >= matrices.size()) break;  // a construction that stopped
            MeshCellTree const* tree = in->treeOf(index);
            if (!tree) {
                if (c < cellEnd) runs.matrix(RowDetail::rowMatrix(matrices[index], y), c, cellEnd);
                c = std::max(c, cellEnd);
                continue;
            }
            ZELUNnBox<double, 2> const cell = g.cellBox(i, j);
            while (c < cellEnd) {
                MeshLeaf const leaf =
                    meshLeafOf(*tree, static_cast<double>(c) + 0.5, y, cell, in->columnsOf(j), in->rowsOf(i));
                std::size_t const runEnd =
                    std::max(std::min(static_cast<std::size_t>(leaf.columns.hi), cellEnd), c + 1);
                if (!MeshCellTree::isExact(leaf.value)) {
                    runs.matrix(RowDetail::rowMatrix(tree->matrices[MeshCellTree::leafIndex(leaf.value)], y), c,
                                runEnd);
                    c = runEnd;
                    continue;
                }
                // An exact leaf: its stored centres on a row of centres, the
                // exact path elsewhere.
                if (centreRow && r >= static_cast<double>(leaf.rows.lo) && r < static_cast<double>(leaf.rows.hi)) {
                    std::size_t const k =
                        exactCentreIndex(*tree, leaf, static_cast<std::int64_t>(c), static_cast<std::int64_t>(r));
                    runs.stored(tree->positions + 2 * k, c, runEnd);
                    c = runEnd;
                    continue;
                }
                for (; c < runEnd; ++c)
                    if (long const status = runs.exact(c)) return status;
            }
        }
    }
    // Right of the box, beyond a stopped construction, or outside the box.
    if (c < end) runs.outside(c, end);
    return 0;
}

}  // namespace WarpUtils
}  // namespace DataSet
}  // namespace ZORV_3_13_0_
