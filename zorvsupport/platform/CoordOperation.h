// Library-internal: making the operation of a pair of systems on the
// calling thread: the engine's search, the test conversion that tells
// whether the operation runs, and the refusals kept.
#pragma once

#include <string>
#include <vector>

#include "zorvsupport/platform/CoordEngine.h"

namespace CoordOperation {

// How to go from one valid system to another on this thread: a status, the
// operation (null for the identity), the engine that made it and the pair
// that holds it (null when the status is a shortage).
struct Route {
    long status;
    PJ* operation;
    CoordEngine::ThreadEngine* engine;
    CoordEngine::Pair* pair;
};

// The pair's route, made when not decided yet: 0, kErrCoordSystemInvalid,
// kErrCoordTransformUnavailable or kErrOutOfMemory (ZELUNCoordSystem.h).
// Throws nothing.
Route route(CoordEngine::State const& source, CoordEngine::State const& target);

// As route(), with the pair's operation made anew as the engine makes it
// with the given files absent (in a context of its own: the thread's
// context remembers which grids it found).
Route routeWithout(CoordEngine::State const& source, CoordEngine::State const& target,
                   std::vector<std::string> files);

// 1 when the database finds the two systems equivalent (axis order set
// aside), 0 when not, -1 when it cannot be told now. Kept with the pair.
int equivalent(CoordEngine::State const& source, CoordEngine::State const& target);

}  // namespace CoordOperation
