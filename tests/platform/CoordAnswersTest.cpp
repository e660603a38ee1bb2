// What the coordinate layer answers where the engine has no answer to give:
// pairs it makes no operation for and operations it makes but cannot run are
// refusals, never shortages, and wherever the engine converts a point the
// layer gives its bits. Expected values are PROJ's own, asked directly.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <proj.h>

#include "support/CoordCalls.h"
#include "support/EngineAnswers.h"
#include "support/Threads.h"
#include "zorvsupport/StatusCodes.h"
#include "zorvsupport/platform/ZELUNCoordSystem.h"

using namespace ZORV_3_13_0_::DataSet;
using CS = ZELUNCoordSystem;
using zorvtest::EngineAnswer;
using zorvtest::EngineContext;
using zorvtest::PointCall;
using zorvtest::sameBits;

namespace {

// One direction of a pair, a point in its source system, and the engine's
// answer for it.
struct Direction {
    std::string from, to;
    double x, y;
    EngineAnswer expected;
    std::string label() const { return from + " -> " + to; }
};

// Why the layer's answer for one form (0 one point, 1 list, 2 array; see
// PointCall) differs from the engine's, or empty. Where the engine fails
// the point, `refusalForAFailedPoint` also takes the pair's refusal.
std::string formMismatch(Direction const& d, int form, long status, double const xy[2], unsigned char failed,
                         bool refusalForAFailedPoint)
{
    EngineAnswer const& e = d.expected;
    bool const converted = form == 2 ? e.arrayConverted : e.kind == EngineAnswer::kConverted;
    long const wanted = e.refused() ? kErrCoordTransformUnavailable : converted ? 0 : kErrCoordTransformFailed;
    std::string const formName = zorvtest::kFormNames[form];
    bool const alsoRefusal = refusalForAFailedPoint && wanted == kErrCoordTransformFailed;
    if (status != wanted && !(alsoRefusal && status == kErrCoordTransformUnavailable))
        return formName + ": status " + std::to_string(status) + " for " + std::to_string(wanted);
    if (form == 2 && failed != (status != 0)) return formName + ": point flagged " + std::to_string(failed);
    if (status == 0) {
        double const wx = form == 2 ? e.arrayX : e.x, wy = form == 2 ? e.arrayY : e.y;
        if (!sameBits(xy[0], wx) || !sameBits(xy[1], wy)) return formName + ": another position";
    } else if (form != 2 && !(sameBits(xy[0], d.x) && sameBits(xy[1], d.y))) {
        return formName + ": point written on failure";
    }
    return "";
}

// Why the layer's answers for one direction (prepareTransform and the
// given forms) differ from the engine's, or empty.
std::string mismatch(Direction const& d, CS const& from, CS const& to, std::initializer_list<int> forms,
                     bool refusalForAFailedPoint = false)
{
    std::string why;
    long const prepared = from.prepareTransform(to);
    bool const preparedRight = d.expected.refused() ? prepared == kErrCoordTransformUnavailable
                                                    : prepared == 0 || (refusalForAFailedPoint &&
                                                                        d.expected.kind == EngineAnswer::kPointFailed &&
                                                                        prepared == kErrCoordTransformUnavailable);
    if (!preparedRight) why += " prepareTransform: " + std::to_string(prepared) + ";";
    for (int form : forms) {
        PointCall call(from, to, d.x, d.y);
        double xy[2];
        long const status = call.run(form, xy);
        std::string const w = formMismatch(d, form, status, xy, call.failed, refusalForAFailedPoint);
        if (!w.empty()) why += " " + w + ";";
    }
    return why;
}

// Pairs the engine refuses, each with a point of either system. Between the
// first ones PROJ makes an operation that converts no point, in either
// direction (it fails every point with PROJ_ERR_OTHER_NO_INVERSE_OP: PROJ
// 9.1 implements none of these methods, the modified Krovak, the
// west-orientated Lambert of the Faroes, the Terre Adelie polar
// stereographic and the UTM grid systems without a zone); from EPSG:4314
// into the views of the globe (orthographic, geostationary) in datum WGS 84
// it makes none.
struct RefusedPair {
    char const* a;
    double ax, ay;
    char const* b;
    double bx, by;
    EngineAnswer::Kind engine;  // the engine's answer from a to b, which the row stands for
};

char const* const kOrthoPacific = "+proj=ortho +lat_0=0 +lon_0=-120 +datum=WGS84 +type=crs";
char const* const kOrthoTasman = "+proj=ortho +lat_0=-45 +lon_0=170 +datum=WGS84 +type=crs";
char const* const kGeostationary = "+proj=geos +h=35785831 +lon_0=-75 +datum=WGS84 +type=crs";

RefusedPair const kRefusedPairs[] = {
    {"EPSG:5515", -700000, -1050000, "EPSG:5228", 15.5, 49.8, EngineAnswer::kCannotRun},
    {"EPSG:3173", 700000, 6485000, "EPSG:4753", -6.9, 61.9, EngineAnswer::kCannotRun},
    {"EPSG:2985", 300000, 200000, "EPSG:4636", 140.0, -66.6, EngineAnswer::kCannotRun},
    {"EPSG:4326", 10, 50, "EPSG:32600", 500000, 5500000, EngineAnswer::kCannotRun},
    {"EPSG:4326", -60, -30, "EPSG:32700", 500000, 6700000, EngineAnswer::kCannotRun},
    {"EPSG:4314", 10, 50, kOrthoPacific, 0, 0, EngineAnswer::kNoOperation},
    {"EPSG:4314", 10, 50, kOrthoTasman, 0, 0, EngineAnswer::kNoOperation},
    {"EPSG:4314", 10, 50, kGeostationary, 0, 0, EngineAnswer::kNoOperation},
};

// Both directions of every row, with the engine's answers.
std::vector<Direction> refusedDirections()
{
    EngineContext const engine;
    std::vector<Direction> out;
    for (RefusedPair const& r : kRefusedPairs) {
        out.push_back({r.a, r.b, r.ax, r.ay, engine.answer(r.a, r.b, r.ax, r.ay)});
        out.push_back({r.b, r.a, r.bx, r.by, engine.answer(r.b, r.a, r.bx, r.by)});
    }
    return out;
}

}  // namespace

// Each pair and its reverse, asked twice on each of two threads at once:
// kErrCoordTransformUnavailable from prepareTransform and from the one-point,
// list and array forms where the engine has no operation or its operation
// converts no point; the engine's bits, or kErrCoordTransformFailed, where it
// converts or fails the point.
TEST(CoordAnswersThreads, RefusedPairsAreRefusals)
{
    std::vector<Direction> const directions = refusedDirections();
    for (std::size_t i = 0; i < std::size(kRefusedPairs); ++i)
        EXPECT_EQ(directions[2 * i].expected.kind, kRefusedPairs[i].engine)
            << directions[2 * i].label() << ": the engine's answer is not the one the row stands for";
    std::vector<std::pair<CS, CS>> systems;
    for (Direction const& d : directions) systems.emplace_back(CS(d.from.c_str()), CS(d.to.c_str()));
    auto const answers = testsupport::onThreadsAtOnce<std::string>(2, [&](std::string& out) {
        for (int round = 0; round < 2; ++round)
            for (std::size_t i = 0; i < directions.size(); ++i) {
                std::string const why = mismatch(directions[i], systems[i].first, systems[i].second, {0, 1, 2});
                if (!why.empty())
                    out += "round " + std::to_string(round) + ", " + directions[i].label() + ":" + why + "\n";
            }
    });
    for (std::size_t t = 0; t < answers.size(); ++t) EXPECT_EQ(answers[t], "") << "thread " << t;
}

// Refused pairs asked between calls of a pair that converts through a grid
// (EPSG:4326 -> EPSG:4314 through BETA2007), on one thread: the grid pair
// keeps giving the engine's bits in every form.
TEST(CoordAnswers, RefusalsBetweenCallsOfAGridPair)
{
    std::vector<Direction> const refused = refusedDirections();
    Direction grid{"EPSG:4326", "EPSG:4314", 10, 50, {}};
    grid.expected = EngineContext().answer(grid.from.c_str(), grid.to.c_str(), grid.x, grid.y);
    ASSERT_EQ(grid.expected.kind, EngineAnswer::kConverted) << "BETA2007 is not installed under /usr/share/proj";
    CS const wgs84("EPSG:4326"), dhdn("EPSG:4314");
    std::string errors;
    std::thread([&] {
        auto const gridAnswers = [&](std::string const& when) {
            std::string const why = mismatch(grid, wgs84, dhdn, {0, 1, 2});
            if (!why.empty()) errors += when + ":" + why + "\n";
        };
        gridAnswers("first");
        for (Direction const& d : refused) {
            CS const from(d.from.c_str()), to(d.to.c_str());
            for (int form = 0; form < 3; ++form) {
                (void)from.prepareTransform(to);
                double xy[2];
                (void)PointCall(from, to, d.x, d.y).run(form, xy);
                gridAnswers("after " + d.label() + ", " + zorvtest::kFormNames[form]);
            }
        }
    }).join();
    EXPECT_EQ(errors, "");
}

namespace {

// The centre of a system's area of use, in degrees (0, 0 when the database
// gives none); false when it gives none.
bool areaCentre(PJ_CONTEXT* ctx, PJ* crs, double& lon, double& lat)
{
    double w, s, e, n;
    lon = lat = 0;
    if (!proj_get_area_of_use(ctx, crs, &w, &s, &e, &n, nullptr) || w < -180 || s < -90) return false;
    if (e < w) e += 360;  // across the antimeridian
    lon = (w + e) / 2;
    if (lon > 180) lon -= 360;
    lat = (s + n) / 2;
    return true;
}

// A longitude and latitude in degrees (from Greenwich) as a point of the
// geographic system `crs`: in its angular unit, from its prime meridian.
void inSystem(PJ_CONTEXT* ctx, PJ* crs, double lon, double lat, double& x, double& y)
{
    double unit = M_PI / 180;  // radians per unit
    PJ* const cs = proj_crs_get_coordinate_system(ctx, crs);
    if (cs) proj_cs_get_axis_info(ctx, cs, 0, nullptr, nullptr, nullptr, &unit, nullptr, nullptr, nullptr);
    proj_destroy(cs);
    double meridian = 0, meridianUnit = 0;
    PJ* const pm = proj_get_prime_meridian(ctx, crs);
    if (pm) proj_prime_meridian_get_parameters(ctx, pm, &meridian, &meridianUnit, nullptr);
    proj_destroy(pm);
    x = (lon * M_PI / 180 - meridian * meridianUnit) / unit;
    y = lat * M_PI / 180 / unit;
}

// What the scan found.
struct ScanTally {
    unsigned systems = 0, withoutEpsgBase = 0, withoutArea = 0, invalid = 0;
    unsigned directions = 0, refused = 0, converted = 0, pointFailed = 0;
    std::vector<std::string> invalidCodes, errors;

    void add(ScanTally const& t)
    {
        systems += t.systems, withoutEpsgBase += t.withoutEpsgBase, withoutArea += t.withoutArea;
        invalid += t.invalid, directions += t.directions, refused += t.refused, converted += t.converted;
        pointFailed += t.pointFailed;
        invalidCodes.insert(invalidCodes.end(), t.invalidCodes.begin(), t.invalidCodes.end());
        errors.insert(errors.end(), t.errors.begin(), t.errors.end());
    }
};

// A pair of the database's systems in both directions, on the calling
// thread: from `first` (the point x, y in it) into `second`, and back from
// the engine's image of that point.
void scanPair(EngineContext const& engine, std::string const& first, std::string const& second, double x, double y,
              ScanTally& tally)
{
    Direction forward{first, second, x, y, engine.answer(first.c_str(), second.c_str(), x, y)};
    bool const image = forward.expected.kind == EngineAnswer::kConverted;
    Direction reverse{second, first, image ? forward.expected.x : 0.0, image ? forward.expected.y : 0.0, {}};
    reverse.expected = engine.answer(second.c_str(), first.c_str(), reverse.x, reverse.y);

    std::string why;
    try {
        CS const a(first.c_str()), b(second.c_str());
        if (!a.isValid() || !b.isValid()) {
            // Every call answers that, and nothing else.
            ++tally.invalid;
            tally.invalidCodes.push_back(a.isValid() ? second : first);
            for (auto const& [from, to] : {std::pair<CS const&, CS const&>{a, b}, {b, a}}) {
                long const prepared = from.prepareTransform(to);
                double xy[2];
                long const one = PointCall(from, to, 1, 2).run(0, xy), array = PointCall(from, to, 1, 2).run(2, xy);
                if (prepared != kErrCoordSystemInvalid || one != kErrCoordSystemInvalid ||
                    array != kErrCoordSystemInvalid)
                    why += " invalid: " + std::to_string(prepared) + " " + std::to_string(one) + " " +
                           std::to_string(array) + ";";
            }
        } else {
            for (Direction const* d : {&forward, &reverse}) {
                ++tally.directions;
                tally.refused += d->expected.refused();
                tally.converted += d->expected.kind == EngineAnswer::kConverted;
                tally.pointFailed += d->expected.kind == EngineAnswer::kPointFailed;
                std::string const w = d == &forward ? mismatch(*d, a, b, {0, 2}, true) : mismatch(*d, b, a, {0, 2}, true);
                if (!w.empty()) why += " " + d->label() + ":" + w;
            }
        }
    } catch (std::bad_alloc const&) {
        why += " a constructor threw std::bad_alloc;";
    }
    if (!why.empty()) tally.errors.push_back(first + " with " + second + ":" + why);
}

// One projected system of the database and its base, both directions, the
// point at the centre of the system's area of use in the base.
void scanSystem(EngineContext const& engine, std::string const& code, ScanTally& tally)
{
    PJ_CONTEXT* const ctx = engine.get();
    ++tally.systems;
    PJ* const crs = proj_create(ctx, code.c_str());
    PJ* const base = crs ? proj_get_source_crs(ctx, crs) : nullptr;
    char const* const authority = base ? proj_get_id_auth_name(base, 0) : nullptr;
    char const* const baseId = base ? proj_get_id_code(base, 0) : nullptr;
    if (!authority || std::string(authority) != "EPSG" || !baseId) {
        ++tally.withoutEpsgBase;
        proj_destroy(base);
        proj_destroy(crs);
        return;
    }
    std::string const baseCode = std::string("EPSG:") + baseId;
    double lon, lat, x, y;
    tally.withoutArea += !areaCentre(ctx, crs, lon, lat);
    inSystem(ctx, base, lon, lat, x, y);
    proj_destroy(base);
    proj_destroy(crs);
    scanPair(engine, baseCode, code, x, y, tally);
}

// One geographic system of the database and WGS 84 (EPSG:4326), both
// directions: a pair across datums for all but a few, the point at the
// centre of the system's area of use.
void scanDatum(EngineContext const& engine, std::string const& code, ScanTally& tally)
{
    PJ_CONTEXT* const ctx = engine.get();
    ++tally.systems;
    PJ* const crs = proj_create(ctx, code.c_str());
    double lon = 0, lat = 0, x = 0, y = 0;
    if (crs) {
        tally.withoutArea += !areaCentre(ctx, crs, lon, lat);
        inSystem(ctx, crs, lon, lat, x, y);
    }
    proj_destroy(crs);
    scanPair(engine, code, "EPSG:4326", x, y, tally);
}

// The database's EPSG systems of one type, deprecated ones included.
std::vector<std::string> databaseCodes(PJ_TYPE type)
{
    EngineContext const engine;
    PROJ_CRS_LIST_PARAMETERS* const params = proj_get_crs_list_parameters_create();
    params->types = &type;
    params->typesCount = 1;
    params->allow_deprecated = 1;
    int count = 0;
    PROJ_CRS_INFO** const list = proj_get_crs_info_list_from_database(engine.get(), "EPSG", params, &count);
    std::vector<std::string> codes;
    for (int i = 0; i < count; ++i) codes.push_back(std::string("EPSG:") + list[i]->code);
    proj_crs_info_list_destroy(list);
    proj_get_crs_list_parameters_destroy(params);
    return codes;
}

// Scans every code on eight threads and checks the tally.
void scanAll(std::vector<std::string> const& codes, void (*scan)(EngineContext const&, std::string const&, ScanTally&),
             char const* what)
{
    auto const start = std::chrono::steady_clock::now();
    constexpr std::size_t kThreads = 8;
    std::atomic<std::size_t> next{0};
    auto const tallies = testsupport::onThreadsAtOnce<ScanTally>(kThreads, [&](ScanTally& tally) {
        EngineContext const engine;
        for (std::size_t i; (i = next++) < codes.size();) scan(engine, codes[i], tally);
    });
    ScanTally all;
    for (ScanTally const& t : tallies) all.add(t);
    double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    EXPECT_EQ(all.systems, codes.size());
    std::size_t shown = 0;
    for (std::string const& e : all.errors)
        if (shown++ < 40) ADD_FAILURE() << e;
    EXPECT_EQ(all.errors.size(), 0u) << "systems whose answers differ from the engine's";
    std::string invalid;
    for (std::string const& c : all.invalidCodes) invalid += " " + c;
    std::printf("%u %s in %.1f s on %zu threads: %u without a base of EPSG's (skipped), %u without an "
                "area of use (converted at 0, 0), %u found invalid by the library%s%s; %u directions: %u refused by "
                "the engine, %u converted, %u with the point failed\n",
                all.systems, what, seconds, kThreads, all.withoutEpsgBase, all.withoutArea, all.invalid,
                invalid.empty() ? "" : ":", invalid.c_str(), all.directions, all.refused, all.converted,
                all.pointFailed);
    ::testing::Test::RecordProperty("systems", static_cast<int>(all.systems));
    ::testing::Test::RecordProperty("withoutEpsgBase", static_cast<int>(all.withoutEpsgBase));
    ::testing::Test::RecordProperty("invalid", static_cast<int>(all.invalid));
}

}  // namespace

// Every projected system of the engine's database as installed (EPSG,
// deprecated ones included) with its base geographic system, in both
// directions, the pairs spread over eight threads: no call answers
// kErrOutOfMemory; prepareTransform answers 0, or kErrCoordTransformUnavailable
// where the engine has no operation or one that converts no point; at the
// centre of the system's area of use (in the base system; its image in the
// projected one for the reverse) the one-point and the array form give the
// engine's bits where it converts the point, and kErrCoordTransformFailed or
// the pair's refusal where it fails it. A system the library finds invalid
// answers kErrCoordSystemInvalid throughout; those are counted and named.
TEST(CoordDatabaseScanThreads, EveryProjectedSystemWithItsBase)
{
    std::vector<std::string> const codes = databaseCodes(PJ_TYPE_PROJECTED_CRS);
    ASSERT_GT(codes.size(), 1000u) << "the engine's database under /usr/share/proj lists few projected systems";
    scanAll(codes, scanSystem, "projected systems");
}

// Every geographic 2-D system of the database with WGS 84, as above: pairs
// across datums, through grids where the engine finds them installed (not
// under ThreadSanitizer: the projected scan runs the same calls on threads).
TEST(CoordDatabaseScan, EveryGeographicSystemWithWgs84)
{
    std::vector<std::string> const codes = databaseCodes(PJ_TYPE_GEOGRAPHIC_2D_CRS);
    ASSERT_GT(codes.size(), 500u) << "the engine's database under /usr/share/proj lists few geographic systems";
    scanAll(codes, scanDatum, "geographic systems with EPSG:4326");
}
