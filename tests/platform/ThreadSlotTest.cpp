// The per-thread slot: one object per thread under a key made at the slot's
// first use, however many threads reach that first use at once, and never
// deleted.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "support/ForkedTrial.h"
#include "support/NumberTextsReady.h"
#include "zorvsupport/platform/ThreadSlot.h"
#include "zorvsupport/platform/ZELUNUString.h"
#include "zorvsupport/warp/WarpUtils.h"

namespace ZORV_3_13_0_::DataSet::WarpUtils {
// Only its name is used: the namespace as the compiler mangles it.
struct SymbolProbe {};
}  // namespace ZORV_3_13_0_::DataSet::WarpUtils

namespace {

// The shared library's exported name of WarpUtils::initCache(): the mangled
// name of a type in the same namespace, its last name replaced by the
// function's. Whatever the namespace is called in this version.
std::string initCacheSymbol()
{
    using ZORV_3_13_0_::DataSet::WarpUtils::SymbolProbe;
    static_assert(std::is_same_v<decltype(&ZORV_3_13_0_::DataSet::WarpUtils::initCache), void (*)()>);
    std::string const probe = typeid(SymbolProbe).name();  // N<namespaces>11SymbolProbeE
    std::string const last = "11SymbolProbeE";
    if (probe.size() <= last.size() || probe.compare(probe.size() - last.size(), last.size(), last) != 0) return {};
    return "_Z" + probe.substr(0, probe.size() - last.size()) + "9initCacheEv";
}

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

// Used by no other test: its key is made in the trial below.
ZELUNThread::ThreadSlot<Counted> gKeylessSlot;

// Every pthread key of the process taken (PTHREAD_KEYS_MAX) before a slot's
// first use: get() answers null and makes no object, find() finds none;
// the first use after a key is freed makes the key and the object. A key
// made before is not affected: the number texts' per-thread state, made
// before the keys were taken, still writes numbers. In a child of its own:
// the keys stay taken.
TEST(ThreadSlot, EveryKeyTakenBeforeTheFirstUse)
{
    zorvtest::numberTextsReady();
    zorvtest::TrialEnd const end = zorvtest::runForkedTrial([] {
        std::vector<pthread_key_t> taken;
        pthread_key_t key;
        while (pthread_key_create(&key, nullptr) == 0) taken.push_back(key);
        if (taken.empty()) return 1;
        int const made = g_made.load();
        if (gKeylessSlot.get() || gKeylessSlot.find() || g_made.load() != made) return 2;
        ZELUNUString text;
        if (text.formatPattern(1.5, ZELUNUString(zorvtest::kRealPattern), false) != 0 || text != ZELUNUString("1.5"))
            return 3;
        pthread_key_delete(taken.back());
        Counted* const object = gKeylessSlot.get();
        if (!object || gKeylessSlot.find() != object || g_made.load() != made + 1) return 4;
        return 0;
    });
    EXPECT_EQ(end.kind, zorvtest::TrialEnd::kPassed) << end.report;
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
        auto const initCache = reinterpret_cast<void (*)()>(dlsym(library, initCacheSymbol().c_str()));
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
