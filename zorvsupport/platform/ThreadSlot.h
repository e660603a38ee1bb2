#pragma once

// Library-internal: one object of type T per thread, made on the thread's
// first use and destroyed when the thread ends.
//
// A thread_local with a destructor cannot be used for this: glibc registers
// such a destructor with an allocation at the thread's first use, and ends
// the process when that allocation fails. The slot keeps its objects under a
// pthread key; a first use that cannot get memory for the object or its
// entry answers null, and the thread's next use tries again.
//
// A slot is constant-initialised and has no destructor, so a slot at
// namespace scope works whatever the order of static construction and
// destruction: an object of the host's or the library's own that is made
// before the slot's translation unit is initialised, or destroyed after it,
// may use it. Its key is made on first use and never deleted: a thread that
// ends after the library's statics are gone still finds its object under a
// valid key and destroys it. (The shared library is linked not to be
// unloaded, so the destroy function outlives every thread.)

#include <pthread.h>

#include <atomic>
#include <new>
#include <type_traits>

namespace ZELUNThread {

template <class T>
class ThreadSlot {
public:
    constexpr ThreadSlot() noexcept = default;
    ThreadSlot(ThreadSlot const&) = delete;
    ThreadSlot& operator=(ThreadSlot const&) = delete;

    // The calling thread's object, or null when it has none yet.
    T* find() const
    {
        unsigned long const stored = m_key.load(std::memory_order_acquire);
        return stored ? static_cast<T*>(pthread_getspecific(static_cast<pthread_key_t>(stored - 1))) : nullptr;
    }

    // The calling thread's object, made when missing; null when it cannot be
    // made now: memory, std::bad_alloc from T's constructor, or no pthread
    // key for the slot (every key of the process taken, PTHREAD_KEYS_MAX,
    // before the slot's first use made one). Callers answer null as a
    // shortage; their installed headers say that it also means no key.
    T* get()
    {
        if (T* t = find()) return t;
        pthread_key_t key;
        if (!makeKey(key)) return nullptr;
        T* t = nullptr;
        try {
            t = new T();
        } catch (std::bad_alloc const&) {
            return nullptr;
        }
        if (pthread_setspecific(key, t) != 0) {
            delete t;
            return nullptr;
        }
        return t;
    }

private:
    static_assert(std::is_integral<pthread_key_t>::value && sizeof(pthread_key_t) < sizeof(unsigned long),
                  "the key is kept in an atomic integer, plus one");

    static void destroy(void* p) { delete static_cast<T*>(p); }

    // The slot's key, made by the first thread that needs it; false when
    // none can be had now (the process's keys are all taken), which the
    // next use tries again. Threads that race to make it each make one;
    // the first to publish its key wins and the others give theirs back
    // before anyone used them. Lock-free: nothing is taken after the key
    // exists, and nothing blocks a thread before.
    bool makeKey(pthread_key_t& key)
    {
        unsigned long stored = m_key.load(std::memory_order_acquire);
        if (stored) {
            key = static_cast<pthread_key_t>(stored - 1);
            return true;
        }
        pthread_key_t made;
        if (pthread_key_create(&made, &destroy) != 0) return false;
        unsigned long const mine = static_cast<unsigned long>(made) + 1;
        if (m_key.compare_exchange_strong(stored, mine, std::memory_order_acq_rel, std::memory_order_acquire)) {
            key = made;
            return true;
        }
        pthread_key_delete(made);
        key = static_cast<pthread_key_t>(stored - 1);
        return true;
    }

    // The key plus one; 0 until it is made.
    std::atomic<unsigned long> m_key{0};
};

namespace detail {
// A slot is made at compile time (no code runs to construct it) and needs
// no destructor: it is usable before and after every dynamic initialiser
// and destructor of the process.
constexpr bool slotIsConstant()
{
    ThreadSlot<int> slot;
    (void)slot;
    return std::is_trivially_destructible<ThreadSlot<int>>::value;
}
static_assert(slotIsConstant(), "a thread slot must be constant-initialised and trivially destructible");
}  // namespace detail

}  // namespace ZELUNThread
