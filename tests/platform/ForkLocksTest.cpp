// The library's own locks across fork(): a child finds a group's locks free
// and the state under them whole, whatever another thread was doing under
// them when the parent forked; where the fork handlers are missing, the
// group's locks are not taken.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "support/FailingAllocation.h"
#include "support/ForkedTrial.h"
#include "zorvsupport/platform/ForkLocks.h"
#include "zorvsupport/platform/ZELUNUString.h"

namespace {

// A state that a holder of the lock builds in two steps.
enum Built : int { kNothing, kHalf, kWhole };

std::mutex g_holderMutex;
std::atomic<int> g_built{kNothing};
std::atomic<bool> g_forkBegun{false};

struct HolderLock {
    static void lock() { g_holderMutex.lock(); }
    static void unlock() { g_holderMutex.unlock(); }
};

// Registered after HolderLock, so its prepare handler runs before
// HolderLock's: it tells the holder that a fork has begun.
struct ForkBegun {
    static void lock() { g_forkBegun.store(true); }
    static void unlock() {}
};

// A parent thread holds the lock half-way through building its state when
// another thread forks, and finishes only once the fork has begun. The fork
// waits for it: the child finds the lock free and the state whole.
TEST(ForkLocksThreads, ChildFindsTheLockFreeAndTheStateWhole)
{
    ASSERT_TRUE(ZELUNFork::ForkLocks<HolderLock>::usable());
    ASSERT_TRUE(ZELUNFork::ForkLocks<ForkBegun>::usable());
    g_built.store(kNothing);
    g_forkBegun.store(false);
    std::atomic<bool> forked{false};
    std::thread holder([&forked] {
        {
            std::lock_guard<std::mutex> lock(g_holderMutex);
            g_built.store(kHalf);
            while (!g_forkBegun.load()) std::this_thread::yield();
            g_built.store(kWhole);
        }
        // Still running when the process is copied: a thread that ended
        // unjoined would be reported by ThreadSanitizer in the child.
        while (!forked.load()) std::this_thread::yield();
    });
    while (g_built.load() != kHalf) std::this_thread::yield();
    zorvtest::TrialEnd const end = zorvtest::runForkedTrial(
        [] {
            if (!g_holderMutex.try_lock()) return 1;
            g_holderMutex.unlock();
            return g_built.load() == kWhole ? 0 : 2;
        },
        std::chrono::seconds(30));
    forked.store(true);
    holder.join();
    EXPECT_EQ(end.kind, zorvtest::TrialEnd::kPassed) << end.report;
    // And the parent's lock is free again.
    EXPECT_TRUE(g_holderMutex.try_lock());
    g_holderMutex.unlock();
}

std::mutex g_droppedMutex;

struct DroppedLock {
    static void lock() { g_droppedMutex.lock(); }
    static void unlock() { g_droppedMutex.unlock(); }
};

// Never registered before the process's handlers are dropped.
struct LateLock {
    static void lock() {}
    static void unlock() {}
};

void nothing() {}

// Makes pthread_atfork fail for want of memory: glibc keeps its first
// entries in room of its own and asks for memory past them, and when that
// fails it drops every handler of the process and refuses all later ones.
// False when no registration ever asked for memory.
bool dropForkHandlers()
{
    zorvtest::FailingAllocation failing(1, zorvtest::FailingAllocation::kThatAndLater);
    for (int i = 0; i < 10000; ++i)
        if (pthread_atfork(nothing, nothing, nothing) == ENOMEM) return true;
    return false;
}

// A process whose fork handlers were dropped after the group registered
// its own: the process itself still takes the group's locks; a group
// registered later may not take its locks; and a child forked while a
// thread held a lock of the group finds it held for ever, so the group's
// locks may not be taken there. A number text written in that child, with a
// pattern no thread used, is made without the library's lock. In a child of
// its own: the dropped handlers stay there.
TEST(ForkLocksThreads, ChildMadeWithoutTheHandlers)
{
    zorvtest::TrialEnd const end = zorvtest::runForkedTrial([] {
        if (!ZELUNFork::ForkLocks<DroppedLock>::usable()) return 1;
        if (!dropForkHandlers()) return 2;
        if (!ZELUNFork::ForkLocks<DroppedLock>::usable()) return 3;
        if (ZELUNFork::ForkLocks<LateLock>::usable()) return 4;
        std::atomic<bool> held{false}, release{false};
        std::thread holder([&] {
            std::lock_guard<std::mutex> lock(g_droppedMutex);
            held.store(true);
            while (!release.load()) std::this_thread::yield();
        });
        while (!held.load()) std::this_thread::yield();
        zorvtest::TrialEnd const child = zorvtest::runForkedTrial(
            [] {
                if (g_droppedMutex.try_lock()) return 1;  // the holder's lock was copied held
                if (ZELUNFork::ForkLocks<DroppedLock>::usable()) return 2;
                ZELUNUString text;
                if (text.formatPattern(-2.5, ZELUNUString("0.0###E0"), false) != 0) return 3;
                return text == ZELUNUString("-2.5E0") ? 0 : 4;
            },
            std::chrono::seconds(30));
        release.store(true);
        holder.join();
        return child.kind == zorvtest::TrialEnd::kPassed ? 0 : 10 + child.exitCode;
    });
    EXPECT_EQ(end.kind, zorvtest::TrialEnd::kPassed) << end.report;
}

}  // namespace
