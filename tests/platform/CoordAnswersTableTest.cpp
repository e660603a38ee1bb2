// The table that reads what each step of the coordinate engine came to: one
// row a case. Error numbers are PROJ's own (proj.h); shortages are made
// real: allocations failing from one on, every file descriptor taken.

#include <gtest/gtest.h>

#include <string>

#include <proj.h>

#include "support/DescriptorsTaken.h"
#include "support/FailingAllocation.h"
#include "zorvsupport/platform/CoordAnswers.h"

using CoordAnswers::Meaning;
using CoordAnswers::Signals;
using CoordAnswers::Step;

namespace {

// Names a meaning only for failure messages; "?" covers a value outside the listed enumerators.
char const* name(Meaning m)
{
    switch (m) {
    case Meaning::kAnswer: return "answer";
    case Meaning::kShortageReported: return "shortage reported";
    case Meaning::kShortageProbed: return "shortage probed";
    case Meaning::kNoInverse: return "no inverse";
    case Meaning::kFileMissing: return "file missing";
    case Meaning::kRefused: return "refused";
    case Meaning::kNoResult: return "no result";
    }
    return "?";
}

// What is short while a row is read.
enum class Short { kNothing, kMemory, kDescriptors };

// Reads a row's meaning while the given resource is short. Each guard lives only for the one call
// to meaning, so whatever that call probes sees the shortage, while the test's own work does not.
Meaning read(Step step, Signals const& seen, Short what)
{
    if (what == Short::kMemory) {
        // From the first allocation on, every allocation fails until the guard goes out of scope.
        zorvtest::FailingAllocation const gone(1, zorvtest::FailingAllocation::kThatAndLater);
        return CoordAnswers::meaning(step, seen);
    }
    if (what == Short::kDescriptors) {
        zorvtest::DescriptorsTaken const taken;
        // A descriptor row proves something only if every descriptor is really taken.
        EXPECT_TRUE(taken.full());
        return CoordAnswers::meaning(step, seen);
    }
    return CoordAnswers::meaning(step, seen);
}

// The other signals keep the values of a default Signals.
Signals signals(bool produced, int error = 0)
{
    Signals s;
    s.produced = produced;
    s.error = error;
    return s;
}

}  // namespace

TEST(CoordAnswers, TableRows)
{
    // Each shortage flag is set on top of produced, so these rows show a shortage seen as it
    // happened outranking the result.
    Signals badAlloc = signals(true), reported = signals(true), fileShortage = signals(true);
    badAlloc.badAlloc = true;
    reported.reported = true;
    fileShortage.fileShortage = true;
    Signals producedTouching = signals(true);
    producedTouching.touchedFiles = true;
    // The test run's own error says no inverse, but the search behind it failed on a grid file;
    // the row expects kFileMissing, so the search's error decides.
    Signals cannotRunMissingGrid = signals(false, PROJ_ERR_OTHER_NO_INVERSE_OP);
    cannotRunMissingGrid.searchError = PROJ_ERR_INVALID_OP_FILE_NOT_FOUND_OR_INVALID;
    // The rows separate the cases: a result that touched no file is an answer even with memory
    // short, while touched files or no result lead to a probe. A conversion without a result stays
    // kNoResult with no descriptor left, unlike a read or a search.
    struct Row {
        char const* what;
        Step step;
        Signals seen;
        Short shortOf;
        Meaning expected;
    } const rows[] = {
        // Shortages seen as they happened, whatever the step gave.
        {"std::bad_alloc out of the engine", Step::kSearch, badAlloc, Short::kNothing, Meaning::kShortageReported},
        {"the engine's whole report", Step::kRead, reported, Short::kNothing, Meaning::kShortageReported},
        {"a file open failed for a resource", Step::kConversion, fileShortage, Short::kNothing,
         Meaning::kShortageReported},
        // A result.
        {"a result, no file touched, memory short", Step::kSearch, signals(true), Short::kMemory, Meaning::kAnswer},
        {"a result, files touched", Step::kConversion, producedTouching, Short::kNothing, Meaning::kAnswer},
        {"a result, files touched, memory short", Step::kConversion, producedTouching, Short::kMemory,
         Meaning::kShortageProbed},
        // No result: the probe right after.
        {"no result, memory short", Step::kSearch, signals(false), Short::kMemory, Meaning::kShortageProbed},
        {"no result of a read, no descriptor", Step::kRead, signals(false), Short::kDescriptors,
         Meaning::kShortageProbed},
        {"no result of a search, no descriptor", Step::kSearch, signals(false), Short::kDescriptors,
         Meaning::kShortageProbed},
        {"no result of a conversion, no descriptor", Step::kConversion, signals(false), Short::kDescriptors,
         Meaning::kNoResult},
        // No result with resources there: the engine's answer.
        {"not equivalent", Step::kEquivalence, signals(false), Short::kNothing, Meaning::kAnswer},
        {"an empty list of candidates", Step::kCandidates, signals(false), Short::kNothing, Meaning::kAnswer},
        {"cannot run: no inverse", Step::kTestRun, signals(false, PROJ_ERR_OTHER_NO_INVERSE_OP), Short::kNothing,
         Meaning::kNoInverse},
        {"cannot run, made by a search that missed a grid", Step::kTestRun, cannotRunMissingGrid, Short::kNothing,
         Meaning::kFileMissing},
        {"grid file not found or invalid", Step::kTestRun,
         signals(false, PROJ_ERR_INVALID_OP_FILE_NOT_FOUND_OR_INVALID), Short::kNothing, Meaning::kFileMissing},
        {"no operation: outside the view", Step::kSearch,
         signals(false, PROJ_ERR_COORD_TRANSFM_OUTSIDE_PROJECTION_DOMAIN), Short::kNothing, Meaning::kRefused},
        {"no operation: wrong syntax", Step::kSearch, signals(false, PROJ_ERR_INVALID_OP_WRONG_SYNTAX),
         Short::kNothing, Meaning::kRefused},
        {"no operation, no number", Step::kSearch, signals(false), Short::kNothing, Meaning::kNoResult},
        {"no operation, PROJ_ERR_OTHER", Step::kSearch, signals(false, PROJ_ERR_OTHER), Short::kNothing,
         Meaning::kNoResult},
        {"no operation, PROJ_ERR_OTHER_API_MISUSE", Step::kSearch, signals(false, PROJ_ERR_OTHER_API_MISUSE),
         Short::kNothing, Meaning::kNoResult},
        {"no normalisation, bare PROJ_ERR_INVALID_OP", Step::kNormalise, signals(false, PROJ_ERR_INVALID_OP),
         Short::kNothing, Meaning::kNoResult},
        {"no system read, bare PROJ_ERR_COORD_TRANSFM", Step::kRead, signals(false, PROJ_ERR_COORD_TRANSFM),
         Short::kNothing, Meaning::kNoResult},
    };
    // Each failure names the row, the meaning got and the one expected.
    for (Row const& r : rows) {
        Meaning const got = read(r.step, r.seen, r.shortOf);
        EXPECT_EQ(got, r.expected) << r.what << ": " << name(got) << " for " << name(r.expected);
    }
}

// The thread's engine is made anew only after a shortage reported while the
// engine read its database.
TEST(CoordAnswers, WhichShortagesRestartTheEngine)
{
    // Only a reported shortage at a read, search, equivalence or candidates step restarts the
    // engine. A probed shortage, a reported one at normalisation, test run or conversion, and a
    // refusal do not.
    struct Row {
        Step step;
        Meaning meaning;
        bool restarts;
    } const rows[] = {
        {Step::kRead, Meaning::kShortageReported, true},       {Step::kSearch, Meaning::kShortageReported, true},
        {Step::kEquivalence, Meaning::kShortageReported, true}, {Step::kCandidates, Meaning::kShortageReported, true},
        {Step::kSearch, Meaning::kShortageProbed, false},      {Step::kNormalise, Meaning::kShortageReported, false},
        {Step::kTestRun, Meaning::kShortageReported, false},   {Step::kConversion, Meaning::kShortageReported, false},
        {Step::kSearch, Meaning::kRefused, false},
    };
    // The step is printed as its number, since only meanings have a name function here.
    for (Row const& r : rows)
        EXPECT_EQ(CoordAnswers::restartsEngine(r.step, r.meaning), r.restarts)
            << static_cast<int>(r.step) << ", " << name(r.meaning);
}

// The engine's whole reports of a shortage, and texts that only hold its
// words.
TEST(CoordAnswers, ShortageReports)
{
    // The rows that count end in std::bad_alloc after a function name and a colon, or in an SQLite
    // error ending in out of memory. The same words do not count when bare, in mid-text, inside a
    // path, without an SQLite error or after an empty prefix, and neither does an empty text.
    struct Row {
        char const* message;
        bool shortage;
    } const rows[] = {
        {"proj_create_operations: std::bad_alloc", true},
        {"proj_create: proj_create_crs_to_crs: std::bad_alloc", true},
        {"proj_create: cannot build geodeticCRS 4326: SQLite error on SELECT * FROM x: out of memory", true},
        {"proj_create: SQLite error on SELECT name FROM t WHERE a = 'out of memory': out of memory", true},
        {"Exception std::bad_alloc", false},
        {"std::bad_alloc", false},
        {"proj_create: std::bad_alloc in /tmp/grid.gsb", false},
        {"proj_create: out of memory", false},
        {"proj_create: SQLite error on SELECT 1: out of memory in a folder", false},
        {"hgridshift: could not find required grid(s): out of memory/memory.gsb", false},
        {": std::bad_alloc", false},
        {"", false},
    };
    for (Row const& r : rows) EXPECT_EQ(CoordAnswers::shortageReport(r.message), r.shortage) << r.message;
}
