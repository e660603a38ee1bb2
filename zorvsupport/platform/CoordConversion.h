// Library-internal: converting points (and boxes) through a pair's route on
// the calling thread, with the check of conversions during which the engine
// touched files.
#pragma once

#include <cstddef>

#include "zorvsupport/platform/CoordOperation.h"

namespace CoordConversion {

using CoordOperation::Route;

// Each function converts through `r` (a route of status 0), which it may
// make anew (see the definition of the check); it answers 0, a status of
// the pair when its route could not be kept (kErrOutOfMemory,
// kErrCoordTransformUnavailable), or as said below. They throw nothing.

// One point in place; unchanged on failure. kErrCoordTransformFailed when
// it has no image.
long point(Route& r, CoordEngine::State const& source, CoordEngine::State const& target, double& x, double& y);

// `count` points in place, x = values[i * stride], y = values[i * stride + 1]:
// each replaced by its image, or by a non-finite value when it has none.
// On a status other than 0 the values are unspecified.
long points(Route& r, CoordEngine::State const& source, CoordEngine::State const& target, double* values,
            std::size_t count, std::size_t stride);

// The box {minX, minY, maxX, maxY} carried into `out` by the engine's
// densified edges. kErrCoordTransformFailed when the engine refuses to
// carry it; `out` is then unspecified.
long box(Route& r, CoordEngine::State const& source, CoordEngine::State const& target, double const in[4],
         double out[4]);

}  // namespace CoordConversion
