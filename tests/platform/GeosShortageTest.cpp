// How the geometry layer reads the engine's errors: a shortage only when
// the engine reports std::bad_alloc itself, never an error whose message
// merely quotes the word.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "support/FailingAllocation.h"
#include "zorvsupport/StatusCodes.h"
#include "zorvsupport/platform/GeosEngine.h"

using ZORV_3_13_0_::DataSet::kErrGeomEngineFailed;
using ZORV_3_13_0_::DataSet::kErrOutOfMemory;

namespace {

// The last error message of a context of the test's own, kept without
// allocating (a row may run with memory failing).
char g_message[1024];

void record(char const* message, void*)
{
    std::strncpy(g_message, message ? message : "", sizeof g_message - 1);
}

// Calls that the engine fails, each on the layer's context of the calling
// thread: the status the layer reads from the error, and what the engine's
// message is (seen on a context of the test's own).
TEST(GeosErrors, ShortageOnlyWhenTheEngineReportsIt)
{
    struct Row {
        char const* what;
        std::function<void(GEOSContextHandle_t)> call;
        bool memoryFails;  // the call's first allocation fails
        long status;
        std::function<bool(std::string const&)> message;
    } const rows[] = {
        {"a parse error quoting the word", [](GEOSContextHandle_t c) { GEOSGeomFromWKT_r(c, "POINT (bad_alloc 1)"); },
         false, kErrGeomEngineFailed,
         [](std::string const& m) { return m.find("bad_alloc") != std::string::npos && m != "std::bad_alloc"; }},
        {"a parse error quoting the whole text",
         [](GEOSContextHandle_t c) { GEOSGeomFromWKT_r(c, "POINT (1 std::bad_alloc)"); }, false,
         kErrGeomEngineFailed,
         [](std::string const& m) { return m.find("std::bad_alloc") != std::string::npos && m != "std::bad_alloc"; }},
        {"an invalid geometry", [](GEOSContextHandle_t c) { GEOSGeomFromWKT_r(c, "LINESTRING (0 0)"); }, false,
         kErrGeomEngineFailed, [](std::string const& m) { return !m.empty(); }},
        {"no memory", [](GEOSContextHandle_t c) { GEOSGeomFromWKT_r(c, "POINT (1 2)"); }, true, kErrOutOfMemory,
         [](std::string const& m) { return m == "std::bad_alloc"; }},
    };
    GEOSContextHandle_t own = GEOS_init_r();
    ASSERT_NE(own, nullptr);
    GEOSContext_setErrorMessageHandler_r(own, record, nullptr);
    GEOSContextHandle_t const layer = ZELUNGeos::threadContext();
    ASSERT_NE(layer, nullptr);
    for (Row const& r : rows) {
        SCOPED_TRACE(r.what);
        g_message[0] = '\0';
        {
            std::optional<zorvtest::FailingAllocation> failing;
            if (r.memoryFails) failing.emplace(1);
            r.call(own);
        }
        EXPECT_TRUE(r.message(g_message)) << g_message;
        ZELUNGeos::clearShortage();
        {
            std::optional<zorvtest::FailingAllocation> failing;
            if (r.memoryFails) failing.emplace(1);
            r.call(layer);
        }
        EXPECT_EQ(ZELUNGeos::failure(), r.status);
    }
    GEOS_finish_r(own);
}

}  // namespace
