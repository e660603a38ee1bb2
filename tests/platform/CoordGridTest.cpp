// Datum shifts through grid files: a grid whose loading, or the reading of a
// line of it, fails while memory is short, a grid that is there but cannot
// be read, and data and grids whose names hold words of the engine's
// messages.

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <proj.h>

#include "support/CoordCalls.h"
#include "support/EngineAnswers.h"
#include "support/FailingAllocation.h"
#include "support/ForkedTrial.h"
#include "support/ShortageModes.h"
#include "support/TempFolder.h"
#include "zorvsupport/StatusCodes.h"
#include "zorvsupport/platform/ZELUNCoordSystem.h"

using namespace ZORV_3_13_0_::DataSet;
using CS = ZELUNCoordSystem;
using zorvtest::PointCall;
using zorvtest::sameBits;

namespace {

// Where proj-data installs the engine's database and grids.
char const* const kProjData = "/usr/share/proj";
// The grid of the EPSG:4326 -> EPSG:4314 shift in Germany (NTv2).
char const* const kGrid = "BETA2007.gsb";

// A point inside the grid, and one outside every candidate's area.
constexpr double kInside[2] = {9, 49};
constexpr double kOutside[2] = {0, 0};

// A folder that stands for the engine's data folder: every entry of
// proj-data linked in, except those the caller writes itself. Removed with
// the object.
class DataFolder {
public:
    // `under` is made below a fresh temporary folder (its path may name
    // several levels).
    explicit DataFolder(std::string const& under = "data")
    {
        char root[] = "/tmp/zorv-data-XXXXXX";
        if (!mkdtemp(root)) return;
        m_root = root;
        m_path = m_root;
        std::size_t at = 0;
        while (at != std::string::npos) {
            std::size_t const next = under.find('/', at);
            m_path += "/" + under.substr(at, next == std::string::npos ? std::string::npos : next - at);
            mkdir(m_path.c_str(), 0700);
            at = next == std::string::npos ? next : next + 1;
        }
        if (DIR* d = opendir(kProjData)) {
            while (dirent* e = readdir(d)) {
                std::string const name = e->d_name;
                if (name == "." || name == "..") continue;
                if (symlink((std::string(kProjData) + "/" + name).c_str(), (m_path + "/" + name).c_str()) == 0)
                    m_entries.push_back(name);
            }
            closedir(d);
        }
    }
    ~DataFolder() { std::system(("rm -rf '" + m_root + "'").c_str()); }
    DataFolder(DataFolder const&) = delete;
    DataFolder& operator=(DataFolder const&) = delete;

    bool ready() const { return !m_entries.empty(); }
    std::string const& path() const { return m_path; }

    void remove(std::string const& name) { std::remove((m_path + "/" + name).c_str()); }
    // `name` becomes a copy of proj-data's file `from`.
    void copy(std::string const& from, std::string const& name)
    {
        remove(name);
        std::ifstream in(std::string(kProjData) + "/" + from, std::ios::binary);
        std::ofstream out(m_path + "/" + name, std::ios::binary);
        out << in.rdbuf();
    }
    // `name` becomes `bytes` bytes that are no grid of any format.
    void garbage(std::string const& name, std::size_t bytes)
    {
        remove(name);
        std::ofstream out(m_path + "/" + name, std::ios::binary);
        for (std::size_t i = 0; i < bytes; ++i) out.put(static_cast<char>((i * 7919u) >> 3));
    }

private:
    std::string m_root;
    std::string m_path;
    std::vector<std::string> m_entries;
};

// Runs `body` on a thread new to the engine, with the engine's data folder
// taken from `dataFolder` (empty: proj-data's own). A thread's engine reads
// the folder when it is made, so this sets the environment for that thread
// only: call it in a child process (runForkedTrial), where no other thread
// reads the environment.
void onFreshThread(std::string const& dataFolder, std::function<void()> const& body)
{
    if (dataFolder.empty())
        unsetenv("PROJ_DATA");
    else
        setenv("PROJ_DATA", dataFolder.c_str(), 1);
    std::thread(body).join();
}

// Every call of the three forms on (x, y), `times` times over, with the
// statuses and positions joined into one text.
std::string answers(CS const& from, CS const& to, double x, double y, int times = 2)
{
    std::string out;
    for (int i = 0; i < times; ++i) {
        for (int form = 0; form < 3; ++form) {
            PointCall call(from, to, x, y);
            double xy[2];
            long const st = call.run(form, xy);
            char line[160];
            std::snprintf(line, sizeof line, "%s: %ld %a %a\n", zorvtest::kFormNames[form], st, st ? 0.0 : xy[0],
                          st ? 0.0 : xy[1]);
            out += line;
        }
    }
    return out;
}

// What a fresh thread answers for the shift, with the data of `folder`:
// prepareTransform, then every form inside and outside the grid.
std::string shiftAnswers(std::string const& folder)
{
    std::string out;
    onFreshThread(folder, [&] {
        CS const wgs84("EPSG:4326"), dhdn("EPSG:4314");
        out = "prepare: " + std::to_string(wgs84.prepareTransform(dhdn)) + "\n" +
              answers(wgs84, dhdn, kInside[0], kInside[1]) + answers(wgs84, dhdn, kOutside[0], kOutside[1]);
    });
    return out;
}

}  // namespace

// A grid that is there but cannot be read (bytes that are no grid) is
// answered as the engine answers with the file absent, on every call and
// every form, with prepareTransform answering as transform does: whether the
// thread's engine meets the grid when it makes the operation (the grid was
// never loaded in the process) or only at the first conversion inside it
// (the engine loaded it before, from a readable file, and now defers
// loading it).
TEST(CoordGrid, UnreadableGridAnswersAsAbsent)
{
    DataFolder absent, unreadable;
    ASSERT_TRUE(absent.ready() && unreadable.ready()) << "proj-data's folder " << kProjData << " cannot be read";
    absent.remove(kGrid);
    unreadable.garbage(kGrid, 83696);
    zorvtest::TrialEnd const end = zorvtest::runForkedTrial([&] {
        std::string const asAbsent = shiftAnswers(absent.path());
        std::string const neverLoaded = shiftAnswers(unreadable.path());
        std::string const readable = shiftAnswers("");  // the engine now knows the grid
        std::string const loadedBefore = shiftAnswers(unreadable.path());
        int failures = 0;
        if (asAbsent.find("prepare: 0\n") != 0 || asAbsent.find(": 7") != std::string::npos) {
            std::printf("the absent grid's answers are not all conversions:\n%s", asAbsent.c_str());
            ++failures;
        }
        if (readable == asAbsent) {
            std::printf("the readable grid gives the answers without it:\n%s", readable.c_str());
            ++failures;
        }
        for (auto const& [label, got] : {std::pair<char const*, std::string const&>{"never loaded", neverLoaded},
                                        {"loaded before", loadedBefore}}) {
            if (got == asAbsent) continue;
            std::printf("unreadable grid, %s:\n%s\nwith the file absent:\n%s", label, got.c_str(), asAbsent.c_str());
            ++failures;
        }
        return failures;
    });
    EXPECT_EQ(end.kind, zorvtest::TrialEnd::kPassed) << end.report;
}

namespace {

// The ways the grid sweep takes memory away during the first conversion:
// the n-th allocation alone, and every block above a size, from the n-th
// such block on, for sizes from the smallest the engine asks for to more
// than any it asks for while it loads this grid.
std::vector<zorvtest::ShortageMode> gridShortageModes()
{
    using zorvtest::FailingAllocation;
    static char const* const kNames[] = {
        "blocks over 64 B gone",  "blocks over 128 B gone", "blocks over 256 B gone", "blocks over 384 B gone",
        "blocks over 512 B gone", "blocks over 1 KiB gone", "blocks over 4 KiB gone", "blocks over 16 KiB gone",
        "blocks over 64 KiB gone", "blocks over 200 KiB gone", "blocks over 1 MiB gone"};
    static std::size_t const kAbove[] = {64, 128, 256, 384, 512, 1024, 4096, 16384, 65536, 204800, 1048576};
    std::vector<zorvtest::ShortageMode> modes{zorvtest::kOneFailure};
    for (std::size_t i = 0; i < std::size(kAbove); ++i)
        modes.push_back({kNames[i], zorvtest::ShortageMode::kCountdown, FailingAllocation::kThatAndLater,
                         FailingAllocation::kThisThread, FailingAllocation::blocksAbove(kAbove[i])});
    return modes;
}

// A conversion swept with memory failing: a pair, the points a thread
// converts first with memory there (trial n takes befores[n % size], in the
// trial's form), and the point of the conversion under failures.
struct SweptConversion {
    std::string from, to;
    std::vector<std::vector<std::array<double, 2>>> befores;
    std::array<double, 2> at;
};

// Sweeps the conversion of `c.at` under each way of gridShortageModes() of
// taking memory away, on a thread that made the pair ready (prepareTransform,
// then the points before it): it answers the engine's position (PROJ's own
// bits) or kErrOutOfMemory, never another position, and with memory back the
// same thread and a fresh one convert to that position. Each trial is a
// child process (the engine may end the process when its allocations fail:
// see ForkedTrial.h). The pair is converted once in this process first, so
// that the engine of every child defers loading its grid to the first
// conversion that needs it.
void sweepGridConversion(SweptConversion const& c)
{
    using namespace zorvtest;
    CS const from(c.from.c_str()), to(c.to.c_str());
    EngineContext const engine;
    EngineAnswer const answer = engine.answer(c.from.c_str(), c.to.c_str(), c.at[0], c.at[1]);
    ASSERT_EQ(answer.kind, EngineAnswer::kConverted) << c.from << " -> " << c.to;
    ASSERT_TRUE(answer.arrayConverted);
    auto const right = [&](int form, double const xy[2]) {
        return form == 2 ? sameBits(xy[0], answer.arrayX) && sameBits(xy[1], answer.arrayY)
                         : sameBits(xy[0], answer.x) && sameBits(xy[1], answer.y);
    };
    std::thread([&] {
        double xy[2];
        ASSERT_EQ(PointCall(from, to, c.at[0], c.at[1]).run(0, xy), 0);
        EXPECT_TRUE(right(0, xy)) << "the library's position is not the engine's";
    }).join();
    for (ShortageMode const& mode : gridShortageModes()) {
        auto const body = [&](unsigned long n) {
            int result = 0;
            std::thread([&] {
                int const form = static_cast<int>(n % 3);
                std::vector<std::array<double, 2>> const& before = c.befores[n % c.befores.size()];
                PointCall call(from, to, c.at[0], c.at[1]);
                double xy[2];
                if (from.prepareTransform(to) != 0) result = 1;
                for (std::array<double, 2> const& p : before)
                    if (PointCall(from, to, p[0], p[1]).run(form, xy) != 0) result = 1;
                long status;
                bool reached;
                {
#if defined(__SANITIZE_ADDRESS__)
                    __lsan::ScopedDisabler engineLeaks;  // the engine's failure paths lose objects
#endif
                    ArmedShortage const failing(mode, n);
                    status = call.run(form, xy);
                    reached = failing.reached();
                }
                std::string why;
                if (result) why = "the pair was not made ready";
                else if (status == 0 && !right(form, xy)) why = "0 at another position";
                else if (status != 0 && status != kErrOutOfMemory) why = "status " + std::to_string(status);
                double again[2], fresh[2];
                long const next = PointCall(from, to, c.at[0], c.at[1]).run(form, again);
                if (why.empty() && (next != 0 || !right(form, again))) why = "the next call on the thread was wrong";
                long freshStatus = -1;
                std::thread([&] { freshStatus = PointCall(from, to, c.at[0], c.at[1]).run(form, fresh); }).join();
                if (why.empty() && (freshStatus != 0 || !right(form, fresh))) why = "a fresh thread was wrong";
                if (!why.empty()) {
                    std::printf("%s, %lu (%s, %zu points converted before): %s; the failure injected:\n%s", mode.name,
                                n, kFormNames[form], before.size(), why.c_str(), lastFailureOnThisThread().c_str());
                    result = 1;
                } else if (!reached) {
                    result = kTrialBeyondTheLast;
                }
            }).join();
            return result;
        };
        unsigned engineFaults = 0;
        auto const judge = [&](unsigned long n, TrialEnd const& end) {
            engineFaults += end.kind != TrialEnd::kPassed && end.knownFault;
            EXPECT_TRUE(end.acceptable()) << mode.name << ", " << n << ":\n" << end.report;
        };
        unsigned const trials = sweepShortage(mode, body, judge, nextFailurePoint);
        std::printf("%s: %u trials, %u ended in a known fault of the engine\n", mode.name, trials, engineFaults);
    }
}

// The engine's reads of one grid file, counted through a file interface of
// the test's own on a context of its own.
class GridReads {
public:
    explicit GridReads(std::string gridPath) : m_path(std::move(gridPath))
    {
        static PROJ_FILE_API const api = {1, &open, &read, &write, &seek, &tell, &close, &exists, &makeDirectory,
                                          &removeFile, &renameFile};
        proj_context_set_fileapi(m_engine.get(), &api, this);
    }

    // The reads of the grid the engine makes for each of `points` in turn,
    // converted after `before` through an operation made anew from `from`
    // to `to`.
    std::vector<unsigned long> reads(char const* from, char const* to, std::vector<std::array<double, 2>> const& before,
                                     std::vector<std::array<double, 2>> const& points)
    {
        PJ* const op = m_engine.operation(from, to);
        for (std::array<double, 2> const& p : before) zorvtest::EngineContext::answer(op, p[0], p[1]);
        std::vector<unsigned long> out;
        for (std::array<double, 2> const& p : points) {
            m_reads = 0;
            zorvtest::EngineContext::answer(op, p[0], p[1]);
            out.push_back(m_reads);
        }
        proj_destroy(op);
        return out;
    }

private:
    struct Handle {
        std::FILE* file;
        bool grid;
    };
    static GridReads& self(void* p) { return *static_cast<GridReads*>(p); }
    static std::FILE* file(PROJ_FILE_HANDLE* h) { return reinterpret_cast<Handle*>(h)->file; }

    static PROJ_FILE_HANDLE* open(PJ_CONTEXT*, char const* path, PROJ_OPEN_ACCESS access, void* p)
    {
        std::FILE* const f = std::fopen(path, access == PROJ_OPEN_ACCESS_READ_ONLY     ? "rb"
                                              : access == PROJ_OPEN_ACCESS_READ_UPDATE ? "r+b"
                                                                                        : "w+b");
        if (!f) return nullptr;
        return reinterpret_cast<PROJ_FILE_HANDLE*>(new Handle{f, self(p).m_path == path});
    }
    static std::size_t read(PJ_CONTEXT*, PROJ_FILE_HANDLE* h, void* buffer, std::size_t bytes, void* p)
    {
        self(p).m_reads += reinterpret_cast<Handle*>(h)->grid;
        return std::fread(buffer, 1, bytes, file(h));
    }
    static std::size_t write(PJ_CONTEXT*, PROJ_FILE_HANDLE* h, void const* buffer, std::size_t bytes, void*)
    {
        return std::fwrite(buffer, 1, bytes, file(h));
    }
    static int seek(PJ_CONTEXT*, PROJ_FILE_HANDLE* h, long long offset, int whence, void*)
    {
        return fseeko(file(h), static_cast<off_t>(offset), whence) == 0;
    }
    static unsigned long long tell(PJ_CONTEXT*, PROJ_FILE_HANDLE* h, void*)
    {
        return static_cast<unsigned long long>(ftello(file(h)));
    }
    static void close(PJ_CONTEXT*, PROJ_FILE_HANDLE* h, void*)
    {
        std::fclose(file(h));
        delete reinterpret_cast<Handle*>(h);
    }
    static int exists(PJ_CONTEXT*, char const* path, void*)
    {
        struct stat s;
        return stat(path, &s) == 0;
    }
    static int makeDirectory(PJ_CONTEXT*, char const*, void*) { return 0; }
    static int removeFile(PJ_CONTEXT*, char const*, void*) { return 0; }
    static int renameFile(PJ_CONTEXT*, char const*, char const*, void*) { return 0; }

    zorvtest::EngineContext m_engine;
    std::string m_path;
    unsigned long m_reads = 0;
};

}  // namespace

// A pair made ready to convert whose grid the engine has not loaded yet (the
// engine loads a grid it loaded before in the process only at the first
// conversion that needs it): its first conversion inside the grid. The pair
// is made ready by prepareTransform alone, or by a first conversion outside
// the grid.
TEST(CoordGridShortage, FirstConversionInsideTheGrid)
{
    sweepGridConversion({"EPSG:4326", "EPSG:4314", {{}, {{kOutside[0], kOutside[1]}}}, {kInside[0], kInside[1]}});
}

// A later conversion that reads lines of a grid loaded before: the engine
// reads an NTv2 grid a line (a row of nodes) at a time, at the first
// conversion that needs the line. BETA2007 has a node every 0.1 degree of
// latitude from 47 N: the first point reads rows 20 and 21, the second rows
// 50 and 51.
TEST(CoordGridShortage, LaterConversionReadsNewLinesOfTheGrid)
{
    std::array<double, 2> const first = {9.05, 49.05}, second = {10.05, 52.05};
    EXPECT_GT(GridReads(std::string(kProjData) + "/" + kGrid).reads("EPSG:4326", "EPSG:4314", {first}, {second})[0], 0u)
        << "the engine read no line of the grid for the second point: the sweep would not test reading one";
    sweepGridConversion({"EPSG:4326", "EPSG:4314", {{first}}, second});
}

namespace {

// A grid wider than the engine's cache of lines holds many of. PROJ 9.1
// keeps at most 2^20 / (nodes in a row) lines of an NTv2 file (16 here) in
// an LRU cache that grows to that plus 10 (26) and is then pruned back to
// the 16 used last. One column a second of arc from 0 E, one row a degree
// from 40 N; the rows' shifts grow with the row, so that a value of another
// line gives another position.
constexpr int kWideColumns = 65536;
constexpr int kWideRows = 37;
constexpr double kWideLongitude = 9 + 0.5 / 3600;  // between columns 32400 and 32401

// Writes the grid in the NTv2 layout PROJ reads (grids.cpp): an overview of
// 11 records and one subgrid header of 11, 16 bytes each (an 8-byte name,
// then an int32 padded to 8 bytes, 8 characters or a double; angles in
// seconds, longitudes positive west), then 4 float32 per node (latitude and
// longitude shift in seconds, and two accuracies), rows from south to north,
// each from east to west. Only the nodes around kWideLongitude hold shifts:
// the rest of the file is a hole that reads as zeros.
bool writeWideGrid(std::string const& path)
{
    std::string header;
    auto const field = [&](char const* key, void const* value, std::size_t bytes) {
        char r[16];
        std::memset(r, ' ', 8);
        std::memcpy(r, key, std::strlen(key));
        std::memset(r + 8, 0, 8);
        std::memcpy(r + 8, value, bytes);
        header.append(r, 16);
    };
    auto const integer = [&](char const* key, std::int32_t v) { field(key, &v, sizeof v); };
    auto const real = [&](char const* key, double v) { field(key, &v, sizeof v); };
    auto const text = [&](char const* key, char const* v) {
        char padded[8];
        std::memset(padded, ' ', 8);
        std::memcpy(padded, v, std::strlen(v));
        field(key, padded, 8);
    };
    integer("NUM_OREC", 11);
    integer("NUM_SREC", 11);
    integer("NUM_FILE", 1);
    text("GS_TYPE", "SECONDS");
    text("VERSION", "NTv2.0");
    text("SYSTEM_F", "GRS80");
    text("SYSTEM_T", "WGS84");
    real("MAJOR_F", 6378137.0);
    real("MINOR_F", 6356752.314);
    real("MAJOR_T", 6378137.0);
    real("MINOR_T", 6356752.314);
    text("SUB_NAME", "WIDE");
    text("PARENT", "NONE");
    text("CREATED", "TEST");
    text("UPDATED", "TEST");
    real("S_LAT", 40 * 3600.0);
    real("N_LAT", (40 + kWideRows - 1) * 3600.0);
    real("E_LONG", -(kWideColumns - 1.0));
    real("W_LONG", 0.0);
    real("LAT_INC", 3600.0);
    real("LONG_INC", 1.0);
    integer("GS_COUNT", kWideColumns * kWideRows);
    std::FILE* const f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
    off_t const nodeBytes = 4 * sizeof(float);
    ok = ok && ftruncate(fileno(f), static_cast<off_t>(header.size()) + nodeBytes * kWideColumns * kWideRows) == 0;
    int const column = kWideColumns - 1 - 32400;  // counted from the east
    for (int row = 0; row < kWideRows && ok; ++row) {
        float const node[4] = {1.0f + 0.25f * row, 2.0f + 0.5f * row, 0.0f, 0.0f};
        for (int c = column - 4; c <= column + 4 && ok; ++c) {
            off_t const at = static_cast<off_t>(header.size()) + nodeBytes * (off_t(row) * kWideColumns + c);
            ok = fseeko(f, at, SEEK_SET) == 0 && std::fwrite(node, sizeof node, 1, f) == 1;
        }
    }
    return std::fclose(f) == 0 && ok;
}

}  // namespace

// A conversion that reads a line of a grid whose line cache is full: the
// points before it read lines 0 to 35, two a point (the 27th line read
// prunes the cache to lines 11 to 26), then line 36, so that the cache holds
// 26 lines; the conversion under failures reads lines 0 and 1 again, and its
// first line read prunes the cache.
TEST(CoordGridShortage, LineReadPastAFullLineCache)
{
    zorvtest::TempFolder const folder;
    ASSERT_TRUE(folder.ready());
    std::string const grid = folder / "wide.gsb";
    ASSERT_TRUE(writeWideGrid(grid));
    std::string const from = "+proj=longlat +ellps=GRS80 +nadgrids=" + grid + " +type=crs";
    std::vector<std::array<double, 2>> before;
    for (int row = 0; row + 1 < kWideRows; row += 2) before.push_back({kWideLongitude, 40.5 + row});
    before.push_back({kWideLongitude, 40 + kWideRows - 1.5});
    std::array<double, 2> const at = {kWideLongitude, 40.5};
    // The engine alone reads lines 0 and 1 again for the point, and then
    // lines 11 and 12, which the point's first line read pruned.
    std::vector<unsigned long> const reads =
        GridReads(grid).reads(from.c_str(), "EPSG:4326", before, {at, {kWideLongitude, 51.5}});
    EXPECT_GT(reads[0], 0u) << "the engine still held the line: the sweep would not test reading one";
    EXPECT_GT(reads[1], 0u) << "the point's line read pruned nothing: the sweep would not test a prune";
    sweepGridConversion({from, "EPSG:4326", {before}, at});
}

namespace {

// The answers of a fresh thread between `from` and `to` (prepareTransform
// and the three forms, twice) at a point near Paris, with the data of
// `folder`.
std::string pairAnswers(std::string const& folder, std::string const& from, char const* to)
{
    std::string out;
    onFreshThread(folder, [&] {
        CS const a(from.c_str()), b(to);
        out = std::string(a.isValid() ? "valid" : "invalid") + ", prepare: " + std::to_string(a.prepareTransform(b)) +
              "\n" + answers(a, b, 2.35, 48.85);
    });
    return out;
}

std::string ntf(std::string const& grids)
{
    return "+proj=longlat +ellps=clrk80ign +nadgrids=" + grids + " +type=crs";
}

}  // namespace

// Words of the engine's messages in what a host names: the engine's data in
// a folder named "memory", grids named "memory.gsb" (present, absent and
// required, absent and optional), systems named "memory" and definitions
// holding the engine's own words for a shortage. Each converts, refuses or
// is invalid exactly as under another name.
TEST(CoordGrid, NamesHoldingTheEnginesWordsChangeNothing)
{
    DataFolder memory("out of memory/memory"), other("plain/other");
    ASSERT_TRUE(memory.ready() && other.ready()) << "proj-data's folder " << kProjData << " cannot be read";
    for (DataFolder* f : {&memory, &other}) {
        f->copy("ntf_r93.gsb", "memory.gsb");
        f->copy("ntf_r93.gsb", "other.gsb");
    }
    zorvtest::TrialEnd const end = zorvtest::runForkedTrial([&] {
        int failures = 0;
        auto const same = [&](char const* what, std::string const& a, std::string const& b) {
            if (a == b) return;
            std::printf("%s:\n%s\nagainst:\n%s", what, a.c_str(), b.c_str());
            ++failures;
        };
        std::string const shift = shiftAnswers("");
        same("the data folder named memory", shiftAnswers(memory.path()), shift);
        same("the data folder named other", shiftAnswers(other.path()), shift);
        std::string const present = pairAnswers(other.path(), ntf("other.gsb"), "EPSG:4326");
        if (present.find(": 0 ") == std::string::npos) {
            std::printf("the grid named other.gsb does not convert:\n%s", present.c_str());
            ++failures;
        }
        same("a present grid named memory.gsb", pairAnswers(memory.path(), ntf("memory.gsb"), "EPSG:4326"), present);
        std::string const absent = pairAnswers(other.path(), ntf("absent.gsb"), "EPSG:4326");
        if (absent.find("prepare: 710002\n") == std::string::npos) {
            std::printf("an absent required grid is not refused:\n%s", absent.c_str());
            ++failures;
        }
        memory.remove("memory.gsb");
        same("an absent required grid named memory.gsb", pairAnswers(memory.path(), ntf("memory.gsb"), "EPSG:4326"),
             absent);
        same("an absent optional grid named memory.gsb",
             pairAnswers(memory.path(), ntf("@memory.gsb,null"), "EPSG:4326"),
             pairAnswers(other.path(), ntf("@absent.gsb,null"), "EPSG:4326"));
        // The engine's own words in definitions and names.
        same("a system named memory",
             [&] {
                 std::string out;
                 onFreshThread("", [&] {
                     CS const named(ZELUNUString("EPSG:32633"), ZELUNUString("out of memory: std::bad_alloc"));
                     out = "valid, prepare: " + std::to_string(CS("EPSG:4326").prepareTransform(named)) + "\n" +
                           answers(CS("EPSG:4326"), named, 2.35, 48.85);
                 });
                 return out;
             }(),
             pairAnswers("", "EPSG:4326", "EPSG:32633"));
        for (char const* text : {"std::bad_alloc", "proj_create: std::bad_alloc", "+proj=std::bad_alloc +type=crs",
                                 "EPSG:std::bad_alloc", "GEOGCRS[\"proj_create: std::bad_alloc\"]",
                                 "+proj=longlat +ellps=clrk80ign +nadgrids=std::bad_alloc +type=crs"}) {
            std::string got;
            onFreshThread("", [&] {
                try {
                    CS const cs(text);
                    got = cs.isValid() ? ("valid, prepare " + std::to_string(cs.prepareTransform(CS("EPSG:4326"))))
                                       : "invalid";
                } catch (std::bad_alloc const&) {
                    got = "std::bad_alloc";
                }
            });
            if (got != "invalid" && got.rfind("valid, prepare 710002", 0) != 0) {
                std::printf("the definition \"%s\": %s\n", text, got.c_str());
                ++failures;
            }
        }
        return failures;
    });
    EXPECT_EQ(end.kind, zorvtest::TrialEnd::kPassed) << end.report;
}
