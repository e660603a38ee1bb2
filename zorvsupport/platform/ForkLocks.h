#pragma once

// Library-internal: the library's own locks across fork(), so that a child
// process never waits for a lock held by a thread it does not have, nor
// reads state that such a thread left half made.
//
// `Locks` names one group of locks: static lock() takes every lock of the
// group (always in the same order) and unlock() releases them. The group's
// fork handlers are registered with pthread_atfork once per process: fork()
// takes the group's locks before it copies the process, waiting for any
// thread inside them to leave, and releases them in the parent and in the
// child. So no thread is half-way through the state they guard when the
// process is copied, and the child finds the locks free and that state
// whole.
//
// The handlers can be missing: pthread_atfork fails for want of memory, and
// glibc then drops every handler of the process and refuses all later ones;
// a failure of anyone's registration drops the library's handlers too; and
// a child made without them (_Fork, or a fork after they were dropped) has
// no sign of it but its process id. So usable() answers whether the group's
// locks may be taken here: the handlers are registered, and this process is
// the one that registered them or a child whose fork ran them (the child
// handler records the child's id). Otherwise a lock of the group may be
// held for ever and the state under it half made: the caller takes none of
// them, reads none of that state, and does its work with state of its own.
//
// usable() is asked before one of the locks is taken, never while one is
// held (registering waits for a fork in progress, whose handlers may wait
// for the lock). It takes no lock of the library's: one atomic word says 0
// (not registered), -1 (registered) or the id of the process one of whose
// threads is registering, for which the other threads of that process wait.
// A child forked while a thread of its parent was registering finds the
// parent's id there: when the registration was done before the fork copied
// the process, fork() ran the handlers, and the prepare handler had marked
// them registered; otherwise the child has none and registers them itself.
// It costs an atomic load and getpid(), on the paths that take a lock.

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>

namespace ZELUNFork {

template <class Locks>
class ForkLocks {
public:
    static bool usable()
    {
        if (s_state.load(std::memory_order_acquire) != kRegistered && !registerHandlers()) return false;
        return s_handled.load(std::memory_order_acquire) == static_cast<long>(getpid());
    }

private:
    static constexpr long kRegistered = -1;

    // True once the handlers are registered in this process.
    static bool registerHandlers()
    {
        for (;;) {
            long seen = s_state.load(std::memory_order_acquire);
            if (seen == kRegistered) return true;
            long const self = static_cast<long>(getpid());
            if (seen == self) {
                sched_yield();  // another thread of this process is registering
                continue;
            }
            // Not registered in this process (0, or the parent's id): this
            // thread registers.
            if (!s_state.compare_exchange_weak(seen, self, std::memory_order_acq_rel, std::memory_order_acquire))
                continue;
            if (pthread_atfork(prepare, parent, child) != 0) {
                s_state.store(0, std::memory_order_release);
                return false;
            }
            s_handled.store(self, std::memory_order_release);
            s_state.store(kRegistered, std::memory_order_release);
            return true;
        }
    }

    static void prepare()
    {
        // The handlers run, so they are registered: a registration still
        // being marked on another thread is marked in the child as well.
        s_handled.store(static_cast<long>(getpid()), std::memory_order_relaxed);
        s_state.store(kRegistered, std::memory_order_relaxed);
        Locks::lock();
    }
    static void parent() { Locks::unlock(); }
    static void child()
    {
        s_handled.store(static_cast<long>(getpid()), std::memory_order_relaxed);
        Locks::unlock();
    }

    static inline std::atomic<long> s_state{0};
    // The process whose fork handlers of this group ran last, or that
    // registered them.
    static inline std::atomic<long> s_handled{0};
};

}  // namespace ZELUNFork
