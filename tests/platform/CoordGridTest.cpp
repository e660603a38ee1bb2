// Datum shifts through grid files: a grid whose loading fails while memory
// is short, a grid that is there but cannot be read, and data and grids
// whose names hold words of the engine's messages.

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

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

#include "support/CoordCalls.h"
#include "support/FailingAllocation.h"
#include "support/ForkedTrial.h"
#include "support/ShortageModes.h"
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

}  // namespace

// A pair made ready to convert whose grid the engine has not loaded yet (the
// engine loads a grid it loaded before in the process only at the first
// conversion that needs it): its first conversion inside the grid, with
// memory failing, answers the right position or kErrOutOfMemory, never
// another position; with memory back the same thread and a fresh one
// convert to the right position. The pair is made ready by prepareTransform
// alone, or by a first conversion outside the grid; each trial is a child
// process (the engine may end the process when its allocations fail: see
// ForkedTrial.h).
TEST(CoordGridShortage, FirstConversionInsideTheGrid)
{
    using namespace zorvtest;
    CS const wgs84("EPSG:4326"), dhdn("EPSG:4314");
    double expected[2];
    // Loaded once here, so that every child's engine defers loading it.
    std::thread([&] { ASSERT_EQ(PointCall(wgs84, dhdn, kInside[0], kInside[1]).run(0, expected), 0); }).join();
    auto const right = [&](double const xy[2]) { return sameBits(xy[0], expected[0]) && sameBits(xy[1], expected[1]); };
    for (ShortageMode const& mode : gridShortageModes()) {
        auto const body = [&](unsigned long n) {
            int result = 0;
            std::thread([&] {
                int const form = static_cast<int>(n % 3);
                bool const outsideFirst = n % 2 == 1;
                PointCall call(wgs84, dhdn, kInside[0], kInside[1]);
                double xy[2];
                if (wgs84.prepareTransform(dhdn) != 0) result = 1;
                if (outsideFirst && PointCall(wgs84, dhdn, kOutside[0], kOutside[1]).run(form, xy) != 0) result = 1;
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
                else if (status == 0 && !right(xy)) why = "0 at another position";
                else if (status != 0 && status != kErrOutOfMemory) why = "status " + std::to_string(status);
                double again[2], fresh[2];
                long const next = PointCall(wgs84, dhdn, kInside[0], kInside[1]).run(form, again);
                if (why.empty() && (next != 0 || !right(again))) why = "the next call on the thread was wrong";
                long freshStatus = -1;
                std::thread([&] { freshStatus = PointCall(wgs84, dhdn, kInside[0], kInside[1]).run(form, fresh); }).join();
                if (why.empty() && (freshStatus != 0 || !right(fresh))) why = "a fresh thread was wrong";
                if (!why.empty()) {
                    std::printf("%s, %lu (%s%s): %s; the failure injected:\n%s", mode.name, n, kFormNames[form],
                                outsideFirst ? ", a point outside first" : "", why.c_str(),
                                lastFailureOnThisThread().c_str());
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
