// Coordinate conversions beside the engine (PROJ) called directly on the same
// points, with an operation made as the library makes it (the search between
// the two systems, normalised to x east, y north) and the engine's logging
// off: rows of points inside a projection's zone, rows through a datum
// shift's grid, points without an image (beyond the pole), and one point at
// a time; on 1 and 8 threads, each thread with its own engine objects.
// Both sides start every iteration from the same inputs, copied in the same
// way.

#include <proj.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DirectEngine.h"
#include "RatioReporter.h"
#include "zorvsupport/platform/ZELUNArray.h"
#include "zorvsupport/platform/ZELUNCoordSystem.h"

namespace {

struct Pair {
    char const* from;
    char const* to;
};

Pair const kProjected{"EPSG:4326", "EPSG:32633"};
Pair const kGridShift{"EPSG:4326", "EPSG:4314"};

// n points (x, y interleaved) on a regular grid over [x0, x1] x [y0, y1].
std::vector<double> points(std::size_t n, double x0, double x1, double y0, double y1)
{
    std::vector<double> v(2 * n);
    std::size_t const side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
    for (std::size_t i = 0; i < n; ++i) {
        v[2 * i] = x0 + (x1 - x0) * static_cast<double>(i % side) / static_cast<double>(side);
        v[2 * i + 1] = y0 + (y1 - y0) * static_cast<double>(i / side) / static_cast<double>(side);
    }
    return v;
}

std::vector<double> const& insideZone()
{
    static std::vector<double> const v = points(4096, 12, 18, 40, 50);
    return v;
}
std::vector<double> const& insideGrid()
{
    static std::vector<double> const v = points(4096, 6, 14, 47.5, 54.5);
    return v;
}
std::vector<double> const& beyondThePole()
{
    static std::vector<double> const v = points(100000, -180, 180, 90.5, 120);
    return v;
}

void rowsOurs(benchmark::State& state, Pair pair, std::vector<double> const& (*input)())
{
    ZELUNCoordSystem const from(pair.from), to(pair.to);
    std::vector<double> const& in = input();
    std::size_t const n = in.size() / 2;
    std::vector<double> work(in);
    std::vector<unsigned char> failed(n);
    from.transform(to, work.data(), n, 2, failed.data());  // the thread's pair made before timing
    for (auto _ : state) {
        std::memcpy(work.data(), in.data(), in.size() * sizeof(double));
        long const st = from.transform(to, work.data(), n, 2, failed.data());
        benchmark::DoNotOptimize(st);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void rowsBaseline(benchmark::State& state, Pair pair, std::vector<double> const& (*input)())
{
    DirectEngine const engine(pair.from, pair.to);
    std::vector<double> const& in = input();
    std::size_t const n = in.size() / 2;
    std::vector<double> work(in);
    for (auto _ : state) {
        std::memcpy(work.data(), in.data(), in.size() * sizeof(double));
        proj_trans_generic(engine.operation, PJ_FWD, work.data(), 2 * sizeof(double), n, work.data() + 1,
                           2 * sizeof(double), n, nullptr, 0, 0, nullptr, 0, 0);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void onePointOurs(benchmark::State& state, Pair pair)
{
    ZELUNCoordSystem const from(pair.from), to(pair.to);
    ZELUNArray<double> p(2);
    std::vector<double> const& in = insideZone();
    std::size_t i = 0;
    p[0] = in[0], p[1] = in[1];
    from.transform(to, p, p);
    for (auto _ : state) {
        p[0] = in[2 * i];
        p[1] = in[2 * i + 1];
        long const st = from.transform(to, p, p);
        benchmark::DoNotOptimize(st);
        benchmark::DoNotOptimize(p[0]);
        i = (i + 1) & 4095;
    }
}

void onePointBaseline(benchmark::State& state, Pair pair)
{
    DirectEngine const engine(pair.from, pair.to);
    std::vector<double> const& in = insideZone();
    std::size_t i = 0;
    for (auto _ : state) {
        PJ_COORD c;
        c.v[0] = in[2 * i];
        c.v[1] = in[2 * i + 1];
        c.v[2] = 0.0;
        c.v[3] = HUGE_VAL;
        c = proj_trans(engine.operation, PJ_FWD, c);
        benchmark::DoNotOptimize(c);
        i = (i + 1) & 4095;
    }
}

void threads(benchmark::internal::Benchmark* b)
{
    b->Threads(1)->Threads(8)->UseRealTime();
}

// Registered under "<case>/ours" and "<case>/baseline" for the ratios.
int const registered = [] {
    struct Rows {
        char const* name;
        Pair pair;
        std::vector<double> const& (*input)();
    } const rows[] = {
        {"ZoneRows4096", kProjected, insideZone},
        {"GridRows4096", kGridShift, insideGrid},
        {"NoImage100000", kProjected, beyondThePole},
    };
    for (Rows const& r : rows) {
        threads(benchmark::RegisterBenchmark((std::string(r.name) + "/ours").c_str(), rowsOurs, r.pair, r.input));
        threads(benchmark::RegisterBenchmark((std::string(r.name) + "/baseline").c_str(), rowsBaseline, r.pair,
                                             r.input));
    }
    threads(benchmark::RegisterBenchmark("OnePoint/ours", onePointOurs, kProjected));
    threads(benchmark::RegisterBenchmark("OnePoint/baseline", onePointBaseline, kProjected));
    return 0;
}();

}  // namespace

ZORV_BENCH_MAIN()
