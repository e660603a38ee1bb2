#pragma once

// Points and the three forms of a coordinate conversion, shared by the
// coordinate-system tests.

#include <cstring>
#include <utility>

#include "support/Points.h"
#include "zorvsupport/platform/ZELUNArray.h"
#include "zorvsupport/platform/ZELUNCoordSystem.h"

namespace zorvtest {

inline bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The three forms of transform() on one point (x, y) between a pair of
// systems, each with its input made before the call.
struct PointCall {
    std::pair<ZELUNCoordSystem, ZELUNCoordSystem> systems;
    ZELUNArray<double> one;
    ZELUNArray<ZELUNArray<double>> list;
    double batch[2];
    unsigned char failed = 9;

    PointCall(char const* from, char const* to, double x, double y)
        : systems(ZELUNCoordSystem(from), ZELUNCoordSystem(to)), one(testsupport::point({x, y})), list(1), batch{x, y}
    {
        list[0] = one;
    }
    PointCall(ZELUNCoordSystem const& from, ZELUNCoordSystem const& to, double x, double y)
        : systems(from, to), one(testsupport::point({x, y})), list(1), batch{x, y}
    {
        list[0] = one;
    }
    // The status of one call of the given form (0 one point, 1 list, 2
    // batch); the converted point, when the status is 0, in `xy`.
    long run(int form, double xy[2])
    {
        ZELUNCoordSystem const& a = systems.first;
        ZELUNCoordSystem const& b = systems.second;
        long st;
        if (form == 0) {
            st = a.transform(b, one, one);
            xy[0] = one[0], xy[1] = one[1];
        } else if (form == 1) {
            st = a.transform(b, list, list);
            xy[0] = list[0][0], xy[1] = list[0][1];
        } else {
            st = a.transform(b, batch, 1, 2, &failed);
            xy[0] = batch[0], xy[1] = batch[1];
        }
        return st;
    }
};

inline char const* const kFormNames[] = {"one point", "list", "batch"};

}  // namespace zorvtest
