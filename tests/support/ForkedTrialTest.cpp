// The forked trial itself: how it tells the ends of a child apart, and that
// a crash or a hang outside the engine is never taken for its known fault.
#include <gtest/gtest.h>

#include <proj.h>
#include <signal.h>
#include <sys/mman.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include "support/FailingAllocation.h"
#include "support/ForkedTrial.h"

using namespace zorvtest;

namespace {

TEST(ForkedTrial, TellsHowTheChildEnded)
{
    struct Row {
        char const* what;
        int (*body)();
        TrialEnd::Kind kind;
        int exitCode;
        int signal;
    } const rows[] = {
        {"returns 0", [] { return 0; }, TrialEnd::kPassed, 0, 0},
        {"returns 5", [] { return 5; }, TrialEnd::kFailed, 5, 0},
        {"null dereference",
         [] {
             raise(SIGSEGV);
             return 0;
         },
         TrialEnd::kCrashed, -1, SIGSEGV},
        {"abort", []() -> int { std::abort(); }, TrialEnd::kCrashed, -1, SIGABRT},
        {"std::terminate", []() -> int { std::terminate(); }, TrialEnd::kCrashed, -1, 0},
        {"hangs on a thread",
         [] {
             std::thread([] { std::this_thread::sleep_for(std::chrono::seconds(30)); }).join();
             return 0;
         },
         TrialEnd::kHung, -1, 0},
        {"crashes after an injected failure of its own",
         [] {
             {
                 FailingAllocation failing(1);
                 void* volatile p = std::malloc(64);
                 if (p) return 1;
             }
             raise(SIGSEGV);
             return 0;
         },
         TrialEnd::kCrashed, -1, SIGSEGV},
    };
    for (Row const& r : rows) {
        TrialEnd const end = runForkedTrial(r.body, std::chrono::milliseconds(500));
        EXPECT_EQ(end.kind, r.kind) << r.what << "\n" << end.report;
        EXPECT_EQ(end.exitCode, r.exitCode) << r.what;
        EXPECT_EQ(end.signal, r.signal) << r.what;
        EXPECT_EQ(end.knownFault, nullptr) << r.what << ": not the engine";
        EXPECT_EQ(end.acceptable(), r.kind == TrialEnd::kPassed) << r.what;
        if (r.kind == TrialEnd::kHung) {
            EXPECT_NE(end.report.find("stack of thread"), std::string::npos) << end.report;
        }
    }
}

// A store through a null pointer, unchecked by the sanitizers: the signal
// itself, as from a fault that no sanitizer saw coming.
__attribute__((noinline, no_sanitize("address", "undefined"))) void writeThroughNull(int volatile* volatile at)
{
    *at = 1;
}

// The engine's PROJ-string reader damages the heap when one of its
// allocations fails; the damage shows later, where the allocator meets it.
// After such a failure (the first allocation of a reading fails), a crash
// is that fault only when the signal comes from inside the allocator: a
// double free found by it is, a crash in the engine's conversion on a PJ
// that is gone (a library fault) or a null write is not. The same double
// free after a failure of the program's own is not either.
TEST(ForkedTrial, HeapDamageOnlyWhereTheAllocatorFindsIt)
{
    enum Before { kEngineFailure, kOwnFailure };
    enum Crash { kDoubleFree, kEngineOnAGonePj, kNullWrite };
    struct Row {
        char const* what;
        Before before;
        Crash crash;
        int signal;
        char const* knownFault;
    } const rows[] = {
        {"double free after the reader's failure", kEngineFailure, kDoubleFree, SIGABRT, "proj_create"},
        {"conversion on a gone PJ after the reader's failure", kEngineFailure, kEngineOnAGonePj, SIGSEGV, nullptr},
        {"null write after the reader's failure", kEngineFailure, kNullWrite, SIGSEGV, nullptr},
        {"double free after a failure of the program's own", kOwnFailure, kDoubleFree, SIGABRT, nullptr},
    };
    // A "gone" PJ: memory that can no longer be read, as after an unmap.
    void* const gone = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(gone, MAP_FAILED);
    for (Row const& r : rows) {
        TrialEnd const end = runForkedTrial([&] {
            PJ_CONTEXT* const context = proj_context_create();
            if (!context) return 8;
            proj_log_level(context, PJ_LOG_NONE);
            if (r.before == kEngineFailure) {
                PJ* reading = nullptr;
                bool inReader = false;
                {
                    FailingAllocation failing(1);
                    reading = proj_create(context, "+proj=merc +ellps=WGS84");
                    inReader = failing.reached() && lastFailureInEngineWithin("proj_create");
                }
                proj_destroy(reading);
                if (!inReader) return 9;  // the reader's allocation did not fail as meant
            } else {
                FailingAllocation failing(1);
                void* volatile block = std::malloc(64);
                if (block) return 9;
            }
            switch (r.crash) {
            case kDoubleFree: {
                void* volatile block = std::malloc(48);
                std::free(block);
                std::free(block);
                break;
            }
            case kEngineOnAGonePj: {
                PJ_COORD c;
                std::memset(&c, 0, sizeof c);
                proj_trans(static_cast<PJ*>(gone), PJ_FWD, c);
                break;
            }
            case kNullWrite:
                writeThroughNull(nullptr);
                break;
            }
            return 0;
        });
        EXPECT_EQ(end.kind, TrialEnd::kCrashed) << r.what << "\n" << end.report;
        EXPECT_EQ(end.signal, r.signal) << r.what;
        if (r.knownFault) {
            EXPECT_TRUE(end.knownFault && std::strcmp(end.knownFault, r.knownFault) == 0) << r.what << "\n" << end.report;
            EXPECT_TRUE(end.acceptable()) << r.what;
        } else {
            EXPECT_EQ(end.knownFault, nullptr) << r.what << "\n" << end.report;
            EXPECT_FALSE(end.acceptable()) << r.what;
        }
    }
    munmap(gone, 4096);
}

}  // namespace
