// Grid files read by what they are: a grid's path that names a FIFO, a
// directory or a character device reads as the file absent, without waiting
// on it; and a grid whose first load finds no file descriptor free is a
// resource that failed, never a conversion without the grid. Each case runs
// in a child process, so that a call that never returns fails the test
// instead of stalling it, and the descriptors taken are the child's.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/CoordCalls.h"
#include "support/DescriptorsTaken.h"
#include "support/EngineAnswers.h"
#include "support/ForkedTrial.h"
#include "support/TempFolder.h"
#include "warp/WarpTestSupport.h"
#include "zorvsupport/StatusCodes.h"
#include "zorvsupport/platform/ZELUNCoordSystem.h"
#include "zorvsupport/types/Variant.h"
#include "zorvsupport/warp/WarpUtils.h"

using namespace ZORV_3_13_0_::DataSet;
using CS = ZELUNCoordSystem;
using zorvtest::DescriptorsTaken;
using zorvtest::EngineAnswer;
using zorvtest::EngineContext;
using zorvtest::PointCall;
using zorvtest::sameBits;
using zorvtest::TrialEnd;

namespace {

// proj-data's NTF to RGF93 grid, and a point near Paris that it shifts.
char const* const kNtfGrid = "/usr/share/proj/ntf_r93.gsb";
constexpr double kParis[2] = {2.35, 48.85};

// NTF on the Clarke 1880 (IGN) ellipsoid, shifted to WGS 84 through the
// grids `grids` (a path; "@" in front makes the grid optional).
std::string ntf(std::string const& grids)
{
    return "+proj=longlat +ellps=clrk80ign +nadgrids=" + grids + " +type=crs";
}

std::string answerLine(int form, long status, double x, double y)
{
    char line[160];
    std::snprintf(line, sizeof line, "%s: %ld %a %a\n", zorvtest::kFormNames[form], status, status ? 0.0 : x,
                  status ? 0.0 : y);
    return line;
}

// prepareTransform, then the three forms twice, as the calling thread
// answers them at (x, y).
std::string layerAnswers(CS const& from, CS const& to, double x, double y)
{
    std::string out = "prepare: " + std::to_string(from.prepareTransform(to)) + "\n";
    for (int round = 0; round < 2; ++round)
        for (int form = 0; form < 3; ++form) {
            PointCall call(from, to, x, y);
            double xy[2];
            long const status = call.run(form, xy);
            out += answerLine(form, status, xy[0], xy[1]);
        }
    return out;
}

// The same text for the engine's answer: a refusal where it has no
// operation or one that converts no point, else its bits or a failed point.
std::string engineAnswers(EngineAnswer const& e)
{
    std::string out = "prepare: " + std::to_string(e.refused() ? kErrCoordTransformUnavailable : 0) + "\n";
    for (int round = 0; round < 2; ++round)
        for (int form = 0; form < 3; ++form) {
            bool const converted = form == 2 ? e.arrayConverted : e.kind == EngineAnswer::kConverted;
            long const status = e.refused() ? kErrCoordTransformUnavailable : converted ? 0 : kErrCoordTransformFailed;
            out += answerLine(form, status, form == 2 ? e.arrayX : e.x, form == 2 ? e.arrayY : e.y);
        }
    return out;
}

}  // namespace

// A required grid and an optional one ("@") whose path names a FIFO (no
// writer: opening it to read would wait for one), a directory, /dev/zero
// (endless zeros) or /dev/null: every answer of a fresh thread is the
// engine's with the path naming no file at all (PROJ's own: the pair
// refused for a required grid, converted without the shift for an optional
// one), as is the library's for that path itself.
TEST(CoordGridFiles, NoRegularFileReadsAsAbsent)
{
    zorvtest::TempFolder const folder;
    ASSERT_TRUE(folder.ready());
    std::string const fifo = folder / "fifo.gsb", directory = folder / "folder.gsb", absent = folder / "absent.gsb";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0) << std::strerror(errno);
    struct Place {
        char const* what;
        std::string path;
    } const places[] = {
        {"no file", absent}, {"a FIFO", fifo}, {"a directory", directory}, {"/dev/zero", "/dev/zero"},
        {"/dev/null", "/dev/null"},
    };
    EngineContext const engine;
    EngineAnswer const real = engine.answer(ntf(kNtfGrid).c_str(), "EPSG:4326", kParis[0], kParis[1]);
    ASSERT_EQ(real.kind, EngineAnswer::kConverted) << kNtfGrid << " does not convert: is proj-data installed?";
    for (char const* mark : {"", "@"}) {
        bool const optional = *mark != 0;
        EngineAnswer const asAbsent = engine.answer(ntf(mark + absent).c_str(), "EPSG:4326", kParis[0], kParis[1]);
        EXPECT_EQ(asAbsent.refused(), !optional) << "the engine's answer without the file";
        if (optional) {
            ASSERT_EQ(asAbsent.kind, EngineAnswer::kConverted);
            EXPECT_FALSE(sameBits(asAbsent.x, real.x)) << "the shift does not show";
        }
        std::string const expected = engineAnswers(asAbsent);
        for (Place const& p : places) {
            std::string const definition = ntf(mark + p.path);
            TrialEnd const end = zorvtest::runForkedTrial(
                [&] {
                    std::string got;
                    std::thread([&] {
                        got = layerAnswers(CS(definition.c_str()), CS("EPSG:4326"), kParis[0], kParis[1]);
                    }).join();
                    if (got == expected) return 0;
                    std::printf("%s:\n%s\nthe engine's answers without the file:\n%s", definition.c_str(), got.c_str(),
                                expected.c_str());
                    return 1;
                },
                std::chrono::seconds(20));
            EXPECT_EQ(end.kind, TrialEnd::kPassed)
                << p.what << " in the place of " << (optional ? "an optional" : "a required") << " grid:\n"
                << end.report;
        }
    }
}

namespace {

// The conversion from EPSG:4326 to EPSG:4314 at 10 E 50 N (through
// BETA2007) in one of its forms: 0 one point, 2 the array, 3 a raster
// reprojection (the point method) of 4 x 4 pixels around the point from a
// float64 grid in EPSG:4314 whose values grow with column and row.
struct GridShift {
    CS wgs84{"EPSG:4326"}, dhdn{"EPSG:4314"};
    ZELUNCover outCover{wgs84, 9.998, 49.998, 10.002, 50.002};
    ZELUNCover inCover{dhdn, 9.99, 49.99, 10.01, 50.01};
    boost::shared_ptr<TDataVector2D<TDataType<1>>> in = zorvtest::makeGrid(TDataType<1>(), 64, 64);

    GridShift()
    {
        for (unsigned r = 0; r < 64; ++r)
            for (unsigned c = 0; c < 64; ++c) in->element(c, r) = c + 64.0 * r;
    }

    // The status; for 0 the position (forms 0 and 2) or the raster's bytes.
    long run(int form, double xy[2], std::vector<unsigned char>& bytes) const
    {
        if (form != 3) return PointCall(wgs84, dhdn, 10, 50).run(form, xy);
        auto out = zorvtest::makeGrid(TDataType<1>(), 4, 4);
        long const status = WarpUtils::reprojectBuffer(*out, outCover, *in, inCover, Variant(TDataType<1>(), -1.0),
                                                       kPointReprojection, kBilinear, false);
        auto const* p = static_cast<unsigned char const*>(out->getConstDataPtr());
        bytes.assign(p, p + 16 * sizeof(double));
        return status;
    }
};

char const* formName(int form)
{
    return form == 3 ? "raster" : zorvtest::kFormNames[form];
}

}  // namespace

// The grid's first load with no file descriptor free (the engine has loaded
// BETA2007 before in the process, so that it loads it again only at the
// first conversion inside it): on a thread that made the pair before
// (prepareTransform and a point outside the grid, descriptors free), and on
// a fresh thread whose prepareTransform itself finds none free (its engine
// must open the database then). prepareTransform answers 0 or
// kErrOutOfMemory; the conversion inside the grid, in the point, the array
// or the raster form, answers kErrOutOfMemory or the engine's position
// (PROJ's bits; for the raster the bytes of the same call with descriptors
// free), never another position; with descriptors back the same thread
// converts to that position in every form.
TEST(CoordGridFiles, NoDescriptorFreeAtTheGridsFirstLoad)
{
    GridShift const shift;
    EngineAnswer const expected = EngineContext().answer("EPSG:4326", "EPSG:4314", 10, 50);
    ASSERT_EQ(expected.kind, EngineAnswer::kConverted) << "BETA2007 is not installed under /usr/share/proj";
    std::vector<unsigned char> raster;
    long rasterStatus = -1;
    std::thread([&] {
        double xy[2];
        rasterStatus = shift.run(3, xy, raster);
    }).join();
    ASSERT_EQ(rasterStatus, 0);
    auto const right = [&](int form, long status, double const xy[2], std::vector<unsigned char> const& bytes) {
        if (status != 0) return false;
        if (form == 3) return bytes == raster;
        return form == 2 ? sameBits(xy[0], expected.arrayX) && sameBits(xy[1], expected.arrayY)
                         : sameBits(xy[0], expected.x) && sameBits(xy[1], expected.y);
    };
    TrialEnd const end = zorvtest::runForkedTrial([&] {
        int failures = 0;
        // The engine alone, through an operation made with descriptors free,
        // converts elsewhere when it cannot open the grid: the case reaches
        // the grid's load.
        {
            EngineContext const engine;
            PJ* const op = engine.operation("EPSG:4326", "EPSG:4314");
            EngineContext::answer(op, 0, 0);
            EngineAnswer alone;
            {
                DescriptorsTaken const taken;
                alone = EngineContext::answer(op, 10, 50);
            }
            proj_destroy(op);
            if (alone.kind == EngineAnswer::kConverted && sameBits(alone.x, expected.x) &&
                sameBits(alone.y, expected.y)) {
                std::printf("the engine loaded the grid with no descriptor free: the case does not reach its load\n");
                ++failures;
            }
        }
        for (bool madeBefore : {true, false})
            for (int form : {0, 2, 3}) {
                std::string why;
                std::thread([&] {
                    double xy[2];
                    std::vector<unsigned char> bytes;
                    long prepared = 0;
                    if (madeBefore && (shift.wgs84.prepareTransform(shift.dhdn) != 0 ||
                                       PointCall(shift.wgs84, shift.dhdn, 0, 0).run(0, xy) != 0))
                        why += " the pair was not made;";
                    long status;
                    bool full;
                    {
                        DescriptorsTaken const taken;
                        full = taken.full();
                        if (!madeBefore) prepared = shift.wgs84.prepareTransform(shift.dhdn);
                        status = shift.run(form, xy, bytes);
                    }
                    if (!full) why += " descriptors were left free;";
                    if (prepared != 0 && prepared != kErrOutOfMemory)
                        why += " prepareTransform: " + std::to_string(prepared) + ";";
                    if (status == 0 && !right(form, status, xy, bytes)) why += " 0 at another position;";
                    if (status != 0 && status != kErrOutOfMemory) why += " status " + std::to_string(status) + ";";
                    for (int then : {0, 2, 3}) {
                        long const again = shift.run(then, xy, bytes);
                        if (!right(then, again, xy, bytes))
                            why += std::string(" then ") + formName(then) + ": " + std::to_string(again) +
                                   (again ? ";" : " at another position;");
                    }
                }).join();
                if (why.empty()) continue;
                std::printf("%s, %s:%s\n", madeBefore ? "pair made before" : "pair made without descriptors",
                            formName(form), why.c_str());
                ++failures;
            }
        return failures ? 1 : 0;
    });
    EXPECT_EQ(end.kind, TrialEnd::kPassed) << end.report;
}
