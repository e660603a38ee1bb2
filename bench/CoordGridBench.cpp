// Conversions through datum-shift grids beside the engine (PROJ) called
// directly on the same points, each thread with its own engine objects (a
// context with logging and network off; the operation searched between the
// two systems and normalised to x east, y north; proj_trans_generic in
// place):
// - a grid written here at start-up that is larger than the engine's cache
//   of grid lines, swept row after row (lines read as they are needed and
//   evicted), converted at scattered points, and from fresh threads;
// - the CHENYX06 grid that proj-data installs, swept by rasters of points
//   over its area (all its lines fit the engine's cache: warm), and from
//   fresh threads;
// - a pair that the engine refuses, called between single-point calls of a
//   grid pair on one thread.
// Both sides start every iteration from the same inputs, made in the same
// way. Warm cases convert before timing until the grid's lines are cached as
// far as the engine caches them.
//
// Instruction counts (steadier than time on a shared machine): every timed
// conversion goes through one of the functions marked "measured" below, so
// that `valgrind --tool=callgrind --toggle-collect='*<name>*'` counts only
// them; the fresh-thread cases count everything their threads run with
// --toggle-collect=start_thread on 1 thread.

#include <proj.h>
#include <stdlib.h>  // mkdtemp
#include <unistd.h>  // rmdir

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "DirectEngine.h"
#include "RatioReporter.h"
#include "zorvsupport/platform/ZELUNArray.h"
#include "zorvsupport/platform/ZELUNCoordSystem.h"

namespace {

// ------------------------------------------------------------ engine sides

// The measured conversions: n points (x, y interleaved) in place.
__attribute__((noinline, no_icf)) long measuredOurs(ZELUNCoordSystem const& from, ZELUNCoordSystem const& to,
                                                    double* xy, std::size_t n, unsigned char* failed)
{
    return from.transform(to, xy, n, 2, failed);
}

void convertDirect(PJ* operation, double* xy, std::size_t n)
{
    proj_trans_generic(operation, PJ_FWD, xy, 2 * sizeof(double), n, xy + 1, 2 * sizeof(double), n, nullptr, 0, 0,
                       nullptr, 0, 0);
}

__attribute__((noinline, no_icf)) void measuredDirect(PJ* operation, double* xy, std::size_t n)
{
    convertDirect(operation, xy, n);
}

// ------------------------------------------------------------ the grids

// The written grid: 2001 x 1001 nodes, 0.01 degree apart, over 0..20 E and
// 40..50 N, one subgrid. PROJ 9.1 caches 1024 * 1024 / 2001 = 524 of its
// 1001 lines (FloatLineCache, one per NTv2 file and operation).
constexpr double kGridWest = 0.0;
constexpr double kGridSouth = 40.0;
constexpr double kGridStep = 0.01;
constexpr int kGridColumns = 2001;
constexpr int kGridRows = 1001;

// The shift of a node, in arc seconds: smooth, 1 to 3.2 seconds.
double northShift(double lon, double lat)
{
    return 1.5 + 0.5 * std::sin(lon * 0.3) * std::cos(lat * 0.2);
}
double eastShift(double lon, double lat)
{
    return 2.5 + 0.7 * std::cos(lon * 0.25) * std::sin(lat * 0.3);
}

// Writes the grid as NTv2 (host byte order, which the engine detects): an
// overview header of 11 records of 16 bytes, a subgrid header of 11
// records, then a record of 4 float32 per node (north shift, west shift,
// and their accuracies, in seconds), rows from south to north, each row
// from east to west, then an "END" record.
bool writeGrid(std::string const& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto record = [f](char const* key, void const* value, std::size_t bytes) {
        char r[16];
        std::memset(r, ' ', 8);
        std::memcpy(r, key, std::strlen(key));
        std::memset(r + 8, 0, 8);
        std::memcpy(r + 8, value, bytes);
        std::fwrite(r, 1, sizeof r, f);
    };
    auto integer = [&](char const* key, std::int32_t v) { record(key, &v, sizeof v); };
    auto real = [&](char const* key, double v) { record(key, &v, sizeof v); };
    auto text = [&](char const* key, char const* v) {
        char t[8];
        std::memset(t, ' ', sizeof t);
        std::memcpy(t, v, std::strlen(v));
        record(key, t, sizeof t);
    };
    double const east = kGridWest + kGridStep * (kGridColumns - 1);
    double const north = kGridSouth + kGridStep * (kGridRows - 1);
    integer("NUM_OREC", 11);
    integer("NUM_SREC", 11);
    integer("NUM_FILE", 1);
    text("GS_TYPE", "SECONDS");
    text("VERSION", "NTv2.0");
    text("SYSTEM_F", "GRS80");
    text("SYSTEM_T", "GRS80");
    real("MAJOR_F", 6378137.0);
    real("MINOR_F", 6356752.314140356);
    real("MAJOR_T", 6378137.0);
    real("MINOR_T", 6356752.314140356);
    text("SUB_NAME", "BENCH");
    text("PARENT", "NONE");
    text("CREATED", "20240101");
    text("UPDATED", "20240101");
    real("S_LAT", kGridSouth * 3600.0);
    real("N_LAT", north * 3600.0);
    real("E_LONG", -east * 3600.0);  // longitudes positive west
    real("W_LONG", -kGridWest * 3600.0);
    real("LAT_INC", kGridStep * 3600.0);
    real("LONG_INC", kGridStep * 3600.0);
    integer("GS_COUNT", kGridColumns * kGridRows);
    std::vector<float> row(4 * static_cast<std::size_t>(kGridColumns));
    for (int j = 0; j < kGridRows; ++j) {
        double const lat = kGridSouth + kGridStep * j;
        for (int i = 0; i < kGridColumns; ++i) {
            double const lon = east - kGridStep * i;
            row[4 * i] = static_cast<float>(northShift(lon, lat));
            row[4 * i + 1] = static_cast<float>(-eastShift(lon, lat));
            row[4 * i + 2] = row[4 * i + 3] = 0.01f;
        }
        std::fwrite(row.data(), sizeof(float), row.size(), f);
    }
    char end[16] = "END     ";
    std::fwrite(end, 1, sizeof end, f);
    bool const ok = !std::ferror(f);
    return std::fclose(f) == 0 && ok;
}

// The folder and file of the written grid, removed at exit.
struct WrittenGrid {
    std::string folder;
    std::string path;

    ~WrittenGrid()
    {
        if (!path.empty()) std::remove(path.c_str());
        if (!folder.empty()) rmdir(folder.c_str());
    }
};

WrittenGrid g_grid;

// ------------------------------------------------------------ the cases

char const kOrtho[] = "+proj=ortho +lat_0=0 +lon_0=-120 +datum=WGS84 +type=crs";
// CH1903 / LV03 through CHENYX06 (to ETRS89), and CH1903+ / LV95 through its
// Helmert shift to WGS 84 (ETRS89 taken as WGS 84).
char const kLv03Grid[] =
    "+proj=somerc +lat_0=46.9524055555556 +lon_0=7.43958333333333 +k_0=1 +x_0=600000 +y_0=200000 +ellps=bessel "
    "+nadgrids=CHENYX06_etrs.gsb +units=m +type=crs";
char const kLv03Helmert[] =
    "+proj=somerc +lat_0=46.9524055555556 +lon_0=7.43958333333333 +k_0=1 +x_0=600000 +y_0=200000 +ellps=bessel "
    "+towgs84=674.374,15.056,405.346 +units=m +type=crs";
char const kLv95[] =
    "+proj=somerc +lat_0=46.9524055555556 +lon_0=7.43958333333333 +k_0=1 +x_0=2600000 +y_0=1200000 +ellps=bessel "
    "+towgs84=674.374,15.056,405.346 +units=m +type=crs";

// Rows of a raster of points (cell centres) over [x0, x1] x [y0, y1], or a
// set of fixed arrays of points.
struct Input {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    std::size_t columns = 0;
    std::size_t rows = 0;
    std::vector<std::vector<double>> arrays;

    std::size_t count() const { return arrays.empty() ? rows : arrays.size(); }
    std::size_t points() const { return arrays.empty() ? columns : arrays[0].size() / 2; }
    void fill(std::size_t k, double* xy) const
    {
        if (!arrays.empty()) {
            std::memcpy(xy, arrays[k].data(), arrays[k].size() * sizeof(double));
            return;
        }
        double const y = y0 + (y1 - y0) * (static_cast<double>(k) + 0.5) / static_cast<double>(rows);
        for (std::size_t i = 0; i < columns; ++i) {
            xy[2 * i] = x0 + (x1 - x0) * (static_cast<double>(i) + 0.5) / static_cast<double>(columns);
            xy[2 * i + 1] = y;
        }
    }
};

struct Case {
    std::string from;
    std::string to;
    Input input;
};

// The written grid's rows: 1000 rows of 4096 points across it, each row
// midway between two lines of the grid, so each next row needs one line
// more.
Input writtenGridRows()
{
    Input in;
    in.x0 = kGridWest;
    in.x1 = kGridWest + kGridStep * (kGridColumns - 1);
    in.y0 = kGridSouth;
    in.y1 = kGridSouth + kGridStep * (kGridRows - 1);
    in.columns = 4096;
    in.rows = kGridRows - 1;
    return in;
}

// Eight arrays of 4096 pseudo-random points inside the written grid.
Input writtenGridScattered()
{
    Input in;
    std::uint64_t s = 0x9e3779b97f4a7c15u;
    auto next = [&s] {  // splitmix64, as a fraction in [0, 1)
        std::uint64_t z = (s += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return static_cast<double>((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
    };
    double const width = kGridStep * (kGridColumns - 1), height = kGridStep * (kGridRows - 1);
    for (int a = 0; a < 8; ++a) {
        std::vector<double> v(2 * 4096);
        for (std::size_t i = 0; i < 4096; ++i) {
            v[2 * i] = kGridWest + 0.001 + (width - 0.002) * next();
            v[2 * i + 1] = kGridSouth + 0.001 + (height - 0.002) * next();
        }
        in.arrays.push_back(std::move(v));
    }
    return in;
}

// LV03 rasters over CHENYX06's area (5.55..11.05 E, 45.47..48.07 N).
Input chenyxRaster(std::size_t side)
{
    Input in;
    in.x0 = 470000;
    in.x1 = 850000;
    in.y0 = 60000;
    in.y1 = 310000;
    in.columns = in.rows = side;
    return in;
}

// --------------------------------------------------------- warm cases

// The first input of a thread: threads start at spread rows.
std::size_t firstInput(benchmark::State const& state, Input const& in)
{
    return static_cast<std::size_t>(state.thread_index()) * in.count() / static_cast<std::size_t>(state.threads());
}

// Warm: the pair made and one pass over every input, in the order of the
// timed loop, ending just before its first input, so that the engine's
// cache holds what it holds in that loop.
void warmOurs(benchmark::State& state, Case const* c)
{
    ZELUNCoordSystem const from(c->from.c_str()), to(c->to.c_str());
    Input const& in = c->input;
    std::size_t const n = in.points();
    std::vector<double> work(2 * n);
    std::vector<unsigned char> failed(n);
    std::size_t k = firstInput(state, in);
    for (std::size_t i = 0; i < in.count(); ++i) {
        in.fill((k + i) % in.count(), work.data());
        from.transform(to, work.data(), n, 2, failed.data());
    }
    for (auto _ : state) {
        in.fill(k, work.data());
        long const st = measuredOurs(from, to, work.data(), n, failed.data());
        benchmark::DoNotOptimize(st);
        benchmark::DoNotOptimize(work.data());
        k = (k + 1) % in.count();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void warmBaseline(benchmark::State& state, Case const* c)
{
    DirectEngine const engine(c->from.c_str(), c->to.c_str());
    Input const& in = c->input;
    std::size_t const n = in.points();
    std::vector<double> work(2 * n);
    std::size_t k = firstInput(state, in);
    for (std::size_t i = 0; i < in.count(); ++i) {
        in.fill((k + i) % in.count(), work.data());
        convertDirect(engine.operation, work.data(), n);
    }
    for (auto _ : state) {
        in.fill(k, work.data());
        measuredDirect(engine.operation, work.data(), n);
        benchmark::DoNotOptimize(work.data());
        k = (k + 1) % in.count();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

// ------------------------------------------------------- fresh threads

// Every iteration starts a thread that converts one row and ends. Ours: the
// thread's first call makes its engine (context, the two systems read, the
// search, the normalisation, the library's test conversion), opens the grid,
// converts; the engine is released as the thread ends. Baseline: the thread
// makes a context, reads the two systems, searches and normalises the
// operation, converts (which opens the grid), and destroys it all. Our two
// systems are made once, outside the threads (they are shared values): that
// first reading of their definitions is not timed; inside the thread both
// sides read the two definitions in the thread's own context.
void freshOurs(benchmark::State& state, Case const* c)
{
    ZELUNCoordSystem const from(c->from.c_str()), to(c->to.c_str());
    Input const& in = c->input;
    std::size_t const n = in.points();
    std::vector<double> work(2 * n);
    std::vector<unsigned char> failed(n);
    std::size_t k = firstInput(state, in);
    for (auto _ : state) {
        in.fill(k, work.data());
        long st = -1;
        std::thread t([&] { st = measuredOurs(from, to, work.data(), n, failed.data()); });
        t.join();
        benchmark::DoNotOptimize(st);
        benchmark::DoNotOptimize(work.data());
        k = (k + 1) % in.count();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void freshBaseline(benchmark::State& state, Case const* c)
{
    Input const& in = c->input;
    std::size_t const n = in.points();
    std::vector<double> work(2 * n);
    std::size_t k = firstInput(state, in);
    for (auto _ : state) {
        in.fill(k, work.data());
        std::thread t([&] {
            DirectEngine const engine(c->from.c_str(), c->to.c_str());
            measuredDirect(engine.operation, work.data(), n);
        });
        t.join();
        benchmark::DoNotOptimize(work.data());
        k = (k + 1) % in.count();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

// ------------------------------------------- a refused pair between calls

// Single-point calls of EPSG:4326 -> EPSG:4314 (through BETA2007) at 10 E
// 50 N, with or without a call of a pair the engine refuses before each
// (EPSG:4314 -> an orthographic view of the other side of the Earth: the
// engine finds no operation). Timed by hand: only the call named.
__attribute__((noinline, no_icf)) long measuredPointOurs(ZELUNCoordSystem const& from, ZELUNCoordSystem const& to,
                                                         ZELUNArray<double>& p)
{
    return from.transform(to, p, p);
}

__attribute__((noinline, no_icf)) long measuredRefusedOurs(ZELUNCoordSystem const& from,
                                                           ZELUNCoordSystem const& to, ZELUNArray<double>& p)
{
    return from.transform(to, p, p);
}

__attribute__((noinline, no_icf)) PJ* measuredSearchDirect(PJ_CONTEXT* context, PJ const* from, PJ const* to)
{
    return proj_create_crs_to_crs_from_pj(context, from, to, nullptr, nullptr);
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

enum class Timed { kGridPoint, kRefusal };

void amidRefusalsOurs(benchmark::State& state, bool refusals, Timed timed)
{
    ZELUNCoordSystem const from("EPSG:4326"), to("EPSG:4314"), refusedFrom("EPSG:4314"), refusedTo(kOrtho);
    ZELUNArray<double> p(2), q(2);
    auto point = [](ZELUNArray<double>& a) {
        a[0] = 10.0;
        a[1] = 50.0;
    };
    point(p);
    from.transform(to, p, p);
    if (refusals) {
        point(q);
        refusedFrom.transform(refusedTo, q, q);
    }
    long grid = 0, refused = 0;
    for (auto _ : state) {
        auto const t0 = std::chrono::steady_clock::now();
        if (refusals) {
            point(q);
            refused = measuredRefusedOurs(refusedFrom, refusedTo, q);
        }
        auto const t1 = std::chrono::steady_clock::now();
        point(p);
        grid = measuredPointOurs(from, to, p);
        auto const t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(p[0]);
        state.SetIterationTime(timed == Timed::kGridPoint ? seconds(t1, t2) : seconds(t0, t1));
    }
    state.counters["gridStatus"] = static_cast<double>(grid);
    if (refusals) state.counters["refusedStatus"] = static_cast<double>(refused);
}

// One search of the engine for the refused pair, in a context that has
// searched it before (its database open, what it caches of it filled).
void refusalBaseline(benchmark::State& state)
{
    PJ_CONTEXT* const context = proj_context_create();
    proj_log_level(context, PJ_LOG_NONE);
    proj_context_set_enable_network(context, 0);
    PJ* const a = proj_create(context, "EPSG:4314");
    PJ* const b = proj_create(context, kOrtho);
    proj_destroy(proj_create_crs_to_crs_from_pj(context, a, b, nullptr, nullptr));
    bool found = false;
    for (auto _ : state) {
        auto const t0 = std::chrono::steady_clock::now();
        PJ* const op = measuredSearchDirect(context, a, b);
        auto const t1 = std::chrono::steady_clock::now();
        found |= op != nullptr;
        proj_destroy(op);
        state.SetIterationTime(seconds(t0, t1));
    }
    state.counters["found"] = found;
    proj_destroy(a);
    proj_destroy(b);
    proj_context_destroy(context);
}

// ----------------------------------------------------- start-up checks

// One row of a case as the engine converts it (empty when it finds no
// operation), and as the library does (empty when it does not answer 0).
std::vector<double> engineRow(Case const& c, std::size_t row)
{
    std::vector<double> xy(2 * c.input.points());
    c.input.fill(row, xy.data());
    DirectEngine const engine(c.from.c_str(), c.to.c_str());
    if (!engine.operation) return {};
    convertDirect(engine.operation, xy.data(), c.input.points());
    return xy;
}

std::vector<double> oursRow(Case const& c, std::size_t row)
{
    std::vector<double> xy(2 * c.input.points());
    std::vector<unsigned char> failed(c.input.points());
    c.input.fill(row, xy.data());
    ZELUNCoordSystem const from(c.from.c_str()), to(c.to.c_str());
    if (from.transform(to, xy.data(), c.input.points(), 2, failed.data()) != 0) return {};
    return xy;
}

bool sameBits(std::vector<double> const& a, std::vector<double> const& b)
{
    return !a.empty() && a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The checks that make the cases mean what they say: the engine converts
// through the grids (its answers differ from the grid-free ones by the
// grid's values), and the library gives the engine's answer.
bool check(Case const& written, Case const& chenyx)
{
    bool ok = true;
    auto say = [&ok](bool good, char const* what) {
        std::printf("check: %-80s %s\n", what, good ? "yes" : "NO");
        ok &= good;
    };
    {
        DirectEngine const e(written.from.c_str(), written.to.c_str());
        double worst = e.operation ? 0.0 : HUGE_VAL;
        for (double lon : {0.5, 7.0, 13.37, 19.99})
            for (double lat : {40.01, 45.0, 47.77, 49.99}) {
                if (!e.operation) break;
                double xy[2] = {lon, lat};
                convertDirect(e.operation, xy, 1);
                worst = std::max({worst, std::fabs((xy[0] - lon) * 3600.0 - eastShift(lon, lat)),
                                  std::fabs((xy[1] - lat) * 3600.0 - northShift(lon, lat))});
            }
        say(worst < 1e-5, "written grid: the engine shifts its nodes by the grid's values (to 1e-5 s)");
        say(sameBits(oursRow(written, 0), engineRow(written, 0)) &&
                sameBits(oursRow(written, 777), engineRow(written, 777)),
            "written grid: the library gives the engine's bits");
    }
    {
        Case plain = chenyx;
        plain.from = kLv03Helmert;
        std::vector<double> const grid = engineRow(chenyx, 500), helmert = engineRow(plain, 500);
        std::vector<double> in(grid.size());
        chenyx.input.fill(500, in.data());
        double moved = 0.0, offset = 0.0;  // by the grid; the false origins aside without it
        for (std::size_t i = 0; i < grid.size() && grid.size() == helmert.size(); ++i) {
            moved = std::max(moved, std::fabs(grid[i] - helmert[i]));
            offset = std::max(offset, std::fabs(helmert[i] - in[i] - (i % 2 ? 1e6 : 2e6)));
        }
        std::printf("check: CHENYX06 row: the grid moves points by up to %.4f m (%.6f m without it)\n", moved,
                    offset);
        say(moved > 0.2 && offset < 1e-3, "CHENYX06: the engine's answer moves by the grid (> 0.2 m)");
        say(sameBits(oursRow(chenyx, 500), grid), "CHENYX06: the library gives the engine's bits");
    }
    {
        ZELUNCoordSystem const from("EPSG:4326"), to("EPSG:4314");
        ZELUNArray<double> p(2);
        p[0] = 10.0, p[1] = 50.0;
        DirectEngine const e("EPSG:4326", "EPSG:4314");
        double xy[2] = {10.0, 50.0};
        if (e.operation) convertDirect(e.operation, xy, 1);
        say(e.operation && from.transform(to, p, p) == 0 && p[0] == xy[0] && p[1] == xy[1],
            "EPSG:4326 -> EPSG:4314 at 10 E 50 N: the library gives the engine's bits");
    }
    {
        DirectEngine const e("EPSG:4314", kOrtho);
        ZELUNCoordSystem const from("EPSG:4314"), to(kOrtho);
        ZELUNArray<double> p(2);
        p[0] = 10.0, p[1] = 50.0;
        long const first = from.transform(to, p, p);
        long const second = from.transform(to, p, p);
        std::printf("check: refused pair: the library answers %ld, then %ld\n", first, second);
        say(!e.operation && first != 0, "refused pair: the engine finds no operation, the library none");
    }
    return ok;
}

// ---------------------------------------------------------------- report

// The house reporter, with the ratios of "<case>/with" to "<case>/without"
// (their iteration counts may differ).
class GridReporter : public zorvbench::RatioReporter {
public:
    void ReportRuns(std::vector<Run> const& runs) override
    {
        RatioReporter::ReportRuns(runs);
        for (Run const& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            std::string const name = r.benchmark_name();
            for (auto* side : {&m_with, &m_without}) {
                char const* const tag = side == &m_with ? "/with/" : "/without/";
                auto const pos = name.find(tag);
                if (pos == std::string::npos) continue;
                std::string rest = name.substr(pos + std::strlen(tag) - 1);
                auto const at = rest.find("/iterations:");
                if (at != std::string::npos) rest.erase(at, rest.find('/', at + 1) - at);
                (*side)[name.substr(0, pos) + rest] = r.GetAdjustedRealTime();
            }
        }
    }
    void Finalize() override
    {
        RatioReporter::Finalize();
        std::printf("\nratio (with / without, lower is better):\n");
        for (auto const& [label, t] : m_with) {
            auto const it = m_without.find(label);
            if (it != m_without.end() && it->second > 0) std::printf("  %-52s %.3f\n", label.c_str(), t / it->second);
        }
    }

private:
    std::map<std::string, double> m_with;
    std::map<std::string, double> m_without;
};

void threads(benchmark::internal::Benchmark* b)
{
    b->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    char const* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/zorv-coordgrid-XXXXXX";
    if (!mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    g_grid.folder = folder;
    g_grid.path = folder + "/bench.gsb";
    if (!writeGrid(g_grid.path)) {
        std::fprintf(stderr, "cannot write %s\n", g_grid.path.c_str());
        return 1;
    }
    std::string const written = "+proj=longlat +ellps=GRS80 +nadgrids=" + g_grid.path + " +type=crs";
    Case const sweep{written, "EPSG:4326", writtenGridRows()};
    Case const scattered{written, "EPSG:4326", writtenGridScattered()};
    Case const chenyx1024{kLv03Grid, kLv95, chenyxRaster(1024)};
    Case const chenyx320{kLv03Grid, kLv95, chenyxRaster(320)};
    if (!check(sweep, chenyx1024)) return 1;

    // Iteration counts fixed (each case is set up once): one timed pass over
    // the rows of each sweep, two over the scattered arrays.
    struct Warm {
        char const* name;
        Case const* c;
        std::int64_t iterations;
    } const warm[] = {
        {"GridSweep4096", &sweep, static_cast<std::int64_t>(sweep.input.count())},
        {"GridScattered4096", &scattered, 16},
        {"Chenyx1024Sweep", &chenyx1024, 1024},
        {"Chenyx320Sweep", &chenyx320, 320},
    };
    for (Warm const& w : warm) {
        threads(benchmark::RegisterBenchmark((std::string(w.name) + "/ours").c_str(), warmOurs, w.c)
                    ->Iterations(w.iterations));
        threads(benchmark::RegisterBenchmark((std::string(w.name) + "/baseline").c_str(), warmBaseline, w.c)
                    ->Iterations(w.iterations));
    }
    struct Fresh {
        char const* name;
        Case const* c;
    } const fresh[] = {{"GridFreshThread4096", &sweep}, {"ChenyxFreshThread1024", &chenyx1024}};
    for (Fresh const& f : fresh) {
        threads(benchmark::RegisterBenchmark((std::string(f.name) + "/ours").c_str(), freshOurs, f.c)
                    ->Iterations(100));
        threads(benchmark::RegisterBenchmark((std::string(f.name) + "/baseline").c_str(), freshBaseline, f.c)
                    ->Iterations(100));
    }
    // As many calls with refusals between them as without: a refused pair
    // is answered from the thread's cache once the engine refused it.
    benchmark::RegisterBenchmark("BetaPointAmidRefusals/with", amidRefusalsOurs, true, Timed::kGridPoint)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(100000);
    benchmark::RegisterBenchmark("BetaPointAmidRefusals/without", amidRefusalsOurs, false, Timed::kGridPoint)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(100000);
    benchmark::RegisterBenchmark("Refusal/ours", amidRefusalsOurs, true, Timed::kRefusal)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(100000);
    benchmark::RegisterBenchmark("Refusal/baseline", refusalBaseline)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(30);

    GridReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
