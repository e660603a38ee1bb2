// A host's static objects made and used before any of the library's own
// namespace-scope objects is initialised: init_priority runs the object
// below ahead of every initialiser of default priority in the program,
// whatever order the linker put the objects in. It makes a coordinate
// system and a cover, and goes through the per-thread state of the
// coordinate engine, the cover filter, the point transform, the zlib
// streams and the area predicates. The tests read what it found and use
// its objects again.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "zorvsupport/StatusCodes.h"
#include "zorvsupport/datavector/ZlibStreams.h"
#include "zorvsupport/platform/GeosEngine.h"
#include "zorvsupport/platform/GeosThreadCache.h"
#include "zorvsupport/platform/ZELUNCover.h"
#include "zorvsupport/query/CoverFilter.h"
#include "zorvsupport/warp/PointReprojectionTransform.h"

using namespace ZORV_3_13_0_::DataSet;
using P2 = ZELUNnPoint<double, 2>;
using Box2 = ZELUNnBox<double, 2>;
using WarpUtils::PointReprojectionTransform;

namespace {

struct LoadTimeUse {
    LoadTimeUse()
    {
        // A std::bad_alloc here is what a missing per-thread key looks like
        // (no engine for the thread): kept for the test instead of ending
        // the program before main.
        try {
            use();
        } catch (std::bad_alloc const&) {
            threw = true;
        }
    }

    void use()
    {
        utm = std::make_unique<ZELUNCoordSystem>("EPSG:32633");
        geographic = std::make_unique<ZELUNCoordSystem>("EPSG:4326");
        cover = std::make_unique<ZELUNCover>(*utm, 400000, -100000, 600000, 100000);

        // UTM zone 33's origin of eastings, on the equator: 15 E, 0 N.
        ZELUNArray<double> xy(2);
        xy[0] = 500000;
        xy[1] = 0;
        pointStatus = utm->transform(*geographic, xy, xy);
        lon = xy[0];
        lat = xy[1];

        CoverFilter const filter(*cover);
        filterStatus = filter.setInputCoordSystem(*geographic);
        centreInside = filter.checkPoint(P2(15, 0));
        eastOutside = !filter.checkPoint(P2(20, 0));

        // One system on both sides: (x, y) maps to (x / 2, 2 y) exactly.
        ZELUNCover const plane(*utm, 0, 0, 1024, 1024);
        Box2 const outBox(P2(0, 0), P2(128, 128)), inBox(P2(0, 0), P2(64, 256));
        PointReprojectionTransform const point(outBox, plane, inBox, plane);
        mapped = point.transform(10.5, 20.25, mappedX, mappedY);

        // Above 8 KiB: the thread's own compressor and decompressor.
        std::vector<unsigned char> values(16384), stream(17000), back(16384);
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<unsigned char>(i * 7 / 5);
        std::size_t const length = detail::deflateZlibStream(values.data(), values.size(), stream.data(), stream.size());
        std::size_t produced = 0;
        zlibRoundTrip = length > 0 &&
                        detail::inflateZlibStream(stream.data(), length, back.data(), back.size(), produced) ==
                            detail::InflateResult::kDone &&
                        produced == values.size() && back == values;

        // The thread's engine context and prepared areas.
        ZELUNArray<ZELUNCompGeom::ZELUNVector2D> ring(4);
        ring[0] = ZELUNCompGeom::ZELUNVector2D(0, 0);
        ring[1] = ZELUNCompGeom::ZELUNVector2D(10, 0);
        ring[2] = ZELUNCompGeom::ZELUNVector2D(10, 10);
        ring[3] = ZELUNCompGeom::ZELUNVector2D(0, 10);
        double const inner[] = {2, 2, 4, 2, 4, 4, 2, 4};
        areaStatus = ZELUNGeos::evaluate(ZELUNGeos::newFormId(), ring, ZELUNGeos::kCovers, inner, 4, areaCovers);
    }

    bool threw = false;
    std::unique_ptr<ZELUNCoordSystem> utm, geographic;
    std::unique_ptr<ZELUNCover> cover;
    long pointStatus = -1;
    double lon = 0, lat = 0;
    long filterStatus = -1;
    bool centreInside = false, eastOutside = false;
    bool mapped = false;
    double mappedX = 0, mappedY = 0;
    bool zlibRoundTrip = false;
    long areaStatus = -1;
    bool areaCovers = false;
};

__attribute__((init_priority(101))) LoadTimeUse const gEarly;

TEST(LoadOrder, StaticObjectsMadeFirstConvertAndFilter)
{
    ASSERT_FALSE(gEarly.threw) << "std::bad_alloc from an object made before the library's statics";
    ASSERT_TRUE(gEarly.utm->isValid() && gEarly.geographic->isValid());
    EXPECT_EQ(gEarly.pointStatus, kSuccess);
    EXPECT_NEAR(gEarly.lon, 15.0, 1e-9);
    EXPECT_NEAR(gEarly.lat, 0.0, 1e-9);
    EXPECT_EQ(gEarly.filterStatus, kSuccess);
    EXPECT_TRUE(gEarly.centreInside);
    EXPECT_TRUE(gEarly.eastOutside);
    EXPECT_TRUE(gEarly.mapped);
    EXPECT_EQ(gEarly.mappedX, 5.25);
    EXPECT_EQ(gEarly.mappedY, 40.5);
    EXPECT_TRUE(gEarly.zlibRoundTrip);
    EXPECT_EQ(gEarly.areaStatus, kSuccess);
    EXPECT_TRUE(gEarly.areaCovers);

    // The same objects, now from a test: the cover in geographic degrees
    // holds its centre, and a filter over it fed geographic positions.
    long status = -1;
    ZELUNCover const degrees = gEarly.cover->transformTo(*gEarly.geographic, status);
    ASSERT_EQ(status, kSuccess);
    EXPECT_LT(degrees.getMinX(), 15.0);
    EXPECT_GT(degrees.getMaxX(), 15.0);
    EXPECT_LT(degrees.getMinY(), 0.0);
    EXPECT_GT(degrees.getMaxY(), 0.0);
    CoverFilter const filter(*gEarly.cover);
    EXPECT_EQ(filter.setInputCoordSystem(*gEarly.geographic), kSuccess);
    EXPECT_TRUE(filter.checkPoint(P2(15, 0)));
    EXPECT_FALSE(filter.checkPoint(P2(15, 5)));
}

}  // namespace
