// The per-thread slot: one object per thread under a key made at the slot's
// first use, however many threads reach that first use at once, and never
// deleted.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "support/ForkedTrial.h"
#include "zorvsupport/platform/ThreadSlot.h"

namespace {

std::atomic<int> g_made{0};
std::atomic<int> g_destroyed{0};

struct Counted {
    Counted() { g_made.fetch_add(1); }
    ~Counted() { g_destroyed.fetch_add(1); }
    int value = 7;
};

// At namespace scope, as the library's slots are; no thread uses it before
// the test, so its key is made by the racing threads below.
ZELUNThread::ThreadSlot<Counted> gSlot;

// Spins until every one of the threads has arrived.
void meet(std::atomic<int>& waiting)
{
    waiting.fetch_sub(1);
    while (waiting.load() > 0) std::this_thread::yield();
}

// Threads released at once onto a slot without a key: each gets an object of
// its own, finds that same object again (one key, whichever thread made it),
// and has it destroyed when it ends. A thread that never asked has none.
TEST(ThreadSlotThreads, FirstUseOnManyThreadsAtOnce)
{
    constexpr int kThreads = 16;
    std::atomic<int> start{kThreads}, made{kThreads};
    std::vector<Counted const*> objects(kThreads, nullptr);
    std::vector<int> consistent(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            meet(start);
            Counted* first = gSlot.get();
            Counted* found = gSlot.find();
            objects[i] = first;
            meet(made);  // every object alive at once: their addresses differ
            Counted* again = gSlot.get();
            consistent[i] = first && found == first && again == first && first->value == 7;
        });
    for (std::thread& t : threads) t.join();

    std::set<Counted const*> distinct(objects.begin(), objects.end());
    for (int i = 0; i < kThreads; ++i) EXPECT_TRUE(consistent[i]) << "thread " << i;
    EXPECT_EQ(distinct.size(), std::size_t(kThreads));
    EXPECT_EQ(g_made.load(), kThreads);
    EXPECT_EQ(g_destroyed.load(), kThreads);
    EXPECT_EQ(gSlot.find(), nullptr);  // this thread never asked

    // A later thread still reaches the key the race published.
    bool later = false;
    std::thread([&] { later = gSlot.find() == nullptr && gSlot.get() == gSlot.find(); }).join();
    EXPECT_TRUE(later);
    EXPECT_EQ(g_destroyed.load(), kThreads + 1);
}

// A host that loads the shared library, lets a thread of its own make its
// per-thread objects there (the point transform's scratch point), and
// unloads the library before that thread ends: the thread's end runs the
// library's destroy function under a key that is never deleted, so the
// library must stay mapped. In a child of its own: the fault is a crash.
TEST(ThreadSlot, ThreadEndingAfterTheHostUnloadsTheLibrary)
{
    zorvtest::TrialEnd const end = zorvtest::runForkedTrial([] {
        void* library = dlopen(ZORV_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) return 2;
        auto const initCache =
            reinterpret_cast<void (*)()>(dlsym(library, "_ZN12ZORV_3_13_0_7DataSet9WarpUtils9initCacheEv"));
        if (!initCache) return 3;
        std::atomic<int> step{0};
        std::thread host([&] {
            initCache();
            step.store(1);
            while (step.load() != 2) std::this_thread::yield();
        });
        while (step.load() != 1) std::this_thread::yield();
        dlclose(library);
        step.store(2);
        host.join();
        // Still mapped, not loaded again.
        return dlopen(ZORV_SHARED_LIBRARY, RTLD_NOW | RTLD_NOLOAD) ? 0 : 4;
    });
    EXPECT_EQ(end.kind, zorvtest::TrialEnd::kPassed) << end.report;
}

}  // namespace
