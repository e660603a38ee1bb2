// Forked trials: the child records, into memory shared with the parent, the
// stack of every injected allocation failure (the last few per process),
// the stack of a crash and, when the parent finds it hung, the stack of each
// of its threads; the parent judges them against the engine's known faults.
#include "support/ForkedTrial.h"

#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include "support/FailingAllocation.h"

// AddressSanitizer's interface for the error it is reporting; absent (null)
// in a program built without it.
extern "C" __attribute__((weak)) int __asan_report_present();
extern "C" __attribute__((weak)) char const* __asan_get_report_description();

namespace zorvtest {

namespace {

// ---- The engine's known faults (PROJ 9.1) ----

// How a known fault ends the process.
// A corruption is a signal raised inside the allocator (glibc's or the
// sanitizer's, finding its heap damaged) at a later call, after a failure
// injected inside the entry point: the fault's damage outlives its call, and
// shows where the allocator next walks over it. A signal anywhere else is
// no corruption of the engine's, whatever the stack passes through.
enum EndBy : unsigned { kBySignal = 1, kByTerminate = 2, kByHang = 4, kByCorruption = 8 };

struct KnownFault {
    char const* entryPoint;  // the exported PROJ function the stack passes through
    unsigned endsBy;
    char const* what;
};

// Faults found by earlier sweeps, each at an allocation PROJ cannot make.
KnownFault const kKnownFaults[] = {
    {"proj_is_equivalent_to_with_ctx", kByTerminate, "std::terminate from a noexcept function"},
    {"proj_normalize_for_visualization", kBySignal | kByTerminate | kByHang,
     "a null object used; std::terminate from a noexcept function; a deadlock on a mutex the operation search left "
     "locked"},
    {"proj_trans", kByTerminate, "std::terminate from a noexcept function while it looks a grid up"},
    {"proj_create_crs_to_crs_from_pj", kBySignal | kByTerminate | kByHang,
     "a failed assertion; std::terminate from a noexcept function; a self-deadlock on its mutex"},
    {"proj_create", kBySignal | kByCorruption, "heap corruption in the PROJ-string parser after one failing allocation"},
};

// The engine and the libraries it calls.
char const* const kEngineLibraries[] = {"libproj.so", "libsqlite3.so", "libtiff.so", "libcurl.so"};
// Runtimes any code calls: they decide nothing about whose allocation it was.
char const* const kRuntimeLibraries[] = {"libc.so",   "libstdc++.so", "libgcc_s.so", "libm.so",
                                         "ld-linux",  "libasan.so",   "libubsan.so", "libtsan.so",
                                         "libpthread"};
// The errors AddressSanitizer's allocator finds in a free or a reallocation:
// a pointer it never handed out, or handed out and took back.
char const* const kSanitizerAllocatorErrors[] = {"double-free", "bad-free", "alloc-dealloc-mismatch",
                                                 "new-delete-type-mismatch"};
// Where the allocator underneath lives: glibc's, or a sanitizer's runtime
// that replaces it (with its report path).
char const* const kAllocatorLibraries[] = {"libc.so", "libasan.so", "libtsan.so"};
// The allocator's entry points, as exported by those libraries (a
// sanitizer also exports each as __interceptor_<name>). Its inner helpers
// (glibc's _int_free, malloc_printerr, ...) have no exported name: they are
// known by the entry point they were called from.
char const* const kAllocatorEntries[] = {
    "malloc",         "free",         "calloc",         "realloc",        "reallocarray",
    "cfree",          "memalign",     "posix_memalign", "aligned_alloc",  "valloc",
    "pvalloc",        "__libc_malloc", "__libc_free",   "__libc_calloc",  "__libc_realloc",
    "__libc_memalign", "__libc_valloc", "__libc_pvalloc",
};

// ---- What the child records ----

constexpr int kFrames = 64;
constexpr unsigned kRing = 64;     // the last injected failures kept
constexpr unsigned kThreads = 64;  // threads whose stacks a hang keeps
constexpr int kExitCrashed = 97;

struct Stack {
    std::atomic<unsigned> sequence;  // 0: empty; else the order it was written in, + 1
    long tid;
    int depth;
    void* frames[kFrames];
};

struct Shared {
    std::atomic<unsigned> failures;  // injected failures recorded
    Stack failure[kRing];
    std::atomic<int> endBy;  // 0, kBySignal or kByTerminate, once
    int signal;
    void* crashAt;  // kBySignal: the instruction the signal interrupted (null: unknown)
    char sanitizerReport[40];  // kBySignal: the kind of error a sanitizer was reporting, or empty
    Stack end;
    std::atomic<unsigned> hung;  // stacks taken at the timeout
    Stack threads[kThreads];
};

Shared* g_shared = nullptr;  // the child's view (a fresh mapping for each trial)

// What runs in the child at a failure, a crash or a hang is not
// instrumented: a sanitizer's runtime would ask for memory there (to
// unpoison the stack before a call that does not return), which may be gone.
#define ZORV_CHILD_SIDE __attribute__((no_sanitize("address", "thread", "undefined")))

ZORV_CHILD_SIDE long currentTid()
{
    return static_cast<long>(syscall(SYS_gettid));
}

ZORV_CHILD_SIDE void take(Stack& s, unsigned sequence)
{
    s.tid = currentTid();
    s.depth = backtrace(s.frames, kFrames);
    s.sequence.store(sequence + 1, std::memory_order_release);
}

// The failure hook: runs inside the allocator, allocates nothing.
ZORV_CHILD_SIDE void recordFailure()
{
    if (!g_shared) return;
    unsigned const k = g_shared->failures.fetch_add(1, std::memory_order_relaxed);
    take(g_shared->failure[k % kRing], k);
}

[[noreturn]] ZORV_CHILD_SIDE void ended(int by, int sig, void* crashAt)
{
    int expected = 0;
    if (g_shared && g_shared->endBy.compare_exchange_strong(expected, by)) {
        g_shared->signal = sig;
        g_shared->crashAt = crashAt;
        take(g_shared->end, 0);
    }
    _exit(kExitCrashed);
}

// The instruction a signal interrupted, from the context the kernel saved:
// in the crash's stack it is the first frame past the handler's.
ZORV_CHILD_SIDE void* interrupted(void* context)
{
    auto const* uc = static_cast<ucontext_t const*>(context);
#if defined(__x86_64__)
    return reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return reinterpret_cast<void*>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return nullptr;
#endif
}

ZORV_CHILD_SIDE void onCrash(int sig, siginfo_t*, void* context)
{
    // A sanitizer's report ends with abort(); its kind tells whether its
    // allocator found the error (whose entry points it reaches by tail
    // calls, so that no frame of the crash names them).
    if (g_shared && __asan_report_present && __asan_get_report_description && __asan_report_present()) {
        char const* kind = __asan_get_report_description();
        std::size_t n = 0;
        while (kind && kind[n] && n + 1 < sizeof g_shared->sanitizerReport) {
            g_shared->sanitizerReport[n] = kind[n];
            ++n;
        }
        g_shared->sanitizerReport[n] = '\0';
    }
    ended(kBySignal, sig, interrupted(context));
}

[[noreturn]] ZORV_CHILD_SIDE void onTerminate()
{
    ended(kByTerminate, 0, nullptr);
}

// SIGUSR2: a thread adds its own stack to the hang's.
ZORV_CHILD_SIDE void onStackRequest(int)
{
    unsigned const k = g_shared->hung.fetch_add(1, std::memory_order_relaxed);
    if (k < kThreads) take(g_shared->threads[k], k);
}

// SIGUSR1 from the parent at the timeout: every other thread is asked for
// its stack, then this one's is taken. The task list is read with raw
// system calls: memory may be gone.
ZORV_CHILD_SIDE void onHang(int sig)
{
    long const self = currentTid();
    int const fd = open("/proc/self/task", O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        alignas(8) char buffer[4096];
        for (;;) {
            long const n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (long at = 0; at < n;) {
                struct Entry {
                    unsigned long long ino;
                    long long off;
                    unsigned short reclen;
                    unsigned char type;
                    char name[1];
                };
                auto const* e = reinterpret_cast<Entry const*>(buffer + at);
                long tid = 0;
                for (char const* c = e->name; *c >= '0' && *c <= '9'; ++c) tid = tid * 10 + (*c - '0');
                if (tid > 0 && tid != self) syscall(SYS_tgkill, getpid(), tid, SIGUSR2);
                at += e->reclen;
            }
        }
        close(fd);
    }
    onStackRequest(sig);
}

void install(int sig, void (*handler)(int))
{
    struct sigaction a;
    std::memset(&a, 0, sizeof a);
    a.sa_handler = handler;
    a.sa_flags = SA_ONSTACK | SA_NODEFER;
    sigemptyset(&a.sa_mask);
    sigaction(sig, &a, nullptr);
}

void installWithContext(int sig, void (*handler)(int, siginfo_t*, void*))
{
    struct sigaction a;
    std::memset(&a, 0, sizeof a);
    a.sa_sigaction = handler;
    a.sa_flags = SA_ONSTACK | SA_NODEFER | SA_SIGINFO;
    sigemptyset(&a.sa_mask);
    sigaction(sig, &a, nullptr);
}

alignas(16) char g_altStack[1 << 16];

void prepareChild(Shared* shared)
{
    g_shared = shared;
    void* warm[4];
    backtrace(warm, 4);  // loads the unwinder before memory is taken away
    stack_t s;
    std::memset(&s, 0, sizeof s);
    s.ss_sp = g_altStack;
    s.ss_size = sizeof g_altStack;
    sigaltstack(&s, nullptr);  // the calling thread's: a stack overflow still reports
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) installWithContext(sig, onCrash);
    install(SIGUSR1, onHang);
    install(SIGUSR2, onStackRequest);
    std::set_terminate(onTerminate);
    FailingAllocation::setFailureHook(recordFailure);
}

// ---- The parent's judgement ----

bool inLibrary(char const* file, char const* const* names, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (std::strstr(file, names[i])) return true;
    return false;
}

enum class Owner { kProgram, kRuntime, kEngine, kOther };

Owner ownerOf(void* frame)
{
    static void* const program = [] {
        Dl_info self;
        return dladdr(reinterpret_cast<void*>(&ownerOf), &self) ? self.dli_fbase : nullptr;
    }();
    Dl_info info;
    if (!dladdr(frame, &info) || !info.dli_fname) return Owner::kOther;
    if (info.dli_fbase == program) return Owner::kProgram;
    if (inLibrary(info.dli_fname, kEngineLibraries, std::size(kEngineLibraries))) return Owner::kEngine;
    if (inLibrary(info.dli_fname, kRuntimeLibraries, std::size(kRuntimeLibraries))) return Owner::kRuntime;
    return Owner::kOther;
}

// Whether the allocation whose failure recorded `s` was asked for by the
// engine: past a sanitizer's frames of the backtrace itself, the frames of
// this program that lead to the hook (the hook and the replaced allocation
// functions) and the runtimes they were called from, the first frame lies in
// the engine or a library it calls. An allocation of the library under test
// (linked into this program) meets a frame of the program first.
bool engineAllocation(Stack const& s)
{
    int k = 0;
    while (k < s.depth && ownerOf(s.frames[k]) == Owner::kRuntime) ++k;
    while (k < s.depth && ownerOf(s.frames[k]) == Owner::kProgram) ++k;
    while (k < s.depth && ownerOf(s.frames[k]) == Owner::kRuntime) ++k;
    return k < s.depth && ownerOf(s.frames[k]) == Owner::kEngine;
}

// Whether `frame` is one of the allocator's exported entry points.
bool allocatorEntry(void* frame)
{
    Dl_info info;
    if (!dladdr(frame, &info) || !info.dli_fname || !info.dli_sname) return false;
    if (!inLibrary(info.dli_fname, kAllocatorLibraries, std::size(kAllocatorLibraries))) return false;
    char const* name = info.dli_sname;
    constexpr char kIntercepted[] = "__interceptor_";
    if (std::strncmp(name, kIntercepted, sizeof kIntercepted - 1) == 0) name += sizeof kIntercepted - 1;
    for (char const* entry : kAllocatorEntries)
        if (std::strcmp(name, entry) == 0) return true;
    // A sanitizer's operator new and delete, in all their forms.
    return std::strncmp(name, "_Znw", 4) == 0 || std::strncmp(name, "_Zna", 4) == 0 ||
           std::strncmp(name, "_Zdl", 4) == 0 || std::strncmp(name, "_Zda", 4) == 0;
}

// Whether the crash whose stack is `s` came from inside the allocator: from
// the interrupted frame (the first past the signal handler's own frames and
// the backtrace's) outwards, the frames that lie in the allocator's
// libraries (abort and raise among them, and a sanitizer's report path)
// reach one of its entry points before any frame of another library. A
// crash in the engine, in this program or in any other function of the C
// library is not inside the allocator.
bool crashedInAllocator(Stack const& s, void* crashAt)
{
    if (!crashAt) return false;
    int k = 0;
    while (k < s.depth && s.frames[k] != crashAt) ++k;
    for (; k < s.depth; ++k) {
        Dl_info info;
        if (!dladdr(s.frames[k], &info) || !info.dli_fname ||
            !inLibrary(info.dli_fname, kAllocatorLibraries, std::size(kAllocatorLibraries)))
            return false;
        if (allocatorEntry(s.frames[k])) return true;
    }
    return false;
}

// The function that the call just before `returnAddress`, in this program,
// went to through the program's procedure linkage table: a call rel32 to a
// stub that jumps through its slot of the global offset table (bound when
// the program is loaded: the test program is linked with -z now). Null
// when the code there is not such a call.
void* calleeOf(void* returnAddress)
{
#if defined(__x86_64__)
    auto const* call = static_cast<unsigned char const*>(returnAddress) - 5;
    if (call[0] != 0xE8) return nullptr;
    std::int32_t offset;
    std::memcpy(&offset, call + 1, sizeof offset);
    auto const* stub = static_cast<unsigned char const*>(returnAddress) + offset;
    if (std::memcmp(stub, "\xf3\x0f\x1e\xfa", 4) == 0) stub += 4;  // endbr64
    if (stub[0] == 0xF2) ++stub;                                       // bnd
    if (stub[0] != 0xFF || stub[1] != 0x25) return nullptr;           // jmp *slot(%rip)
    std::memcpy(&offset, stub + 2, sizeof offset);
    void* target;
    std::memcpy(&target, stub + 6 + offset, sizeof target);
    return target;
#else
    (void)returnAddress;
    return nullptr;
#endif
}

// The exported engine function that frame k of `s` lies in, or null when
// it lies elsewhere. A frame in a part of a function the compiler moved
// away from it (its cold part: exception handlers, error paths) has no
// name of its own; when this program called it, it is the function the
// call went to.
char const* engineFunction(Stack const& s, int k)
{
    if (ownerOf(s.frames[k]) != Owner::kEngine) return nullptr;
    Dl_info info;
    if (dladdr(s.frames[k], &info) && info.dli_sname) return info.dli_sname;
    if (k + 1 >= s.depth || ownerOf(s.frames[k + 1]) != Owner::kProgram) return nullptr;
    void* const callee = calleeOf(s.frames[k + 1]);
    if (!callee || ownerOf(callee) != Owner::kEngine) return nullptr;
    return dladdr(callee, &info) && info.dli_sname && info.dli_saddr == callee ? info.dli_sname : nullptr;
}

// Whether a sanitizer's report of kind `kind` comes from its allocator.
bool allocatorReport(char const* kind)
{
    for (char const* error : kSanitizerAllocatorErrors)
        if (std::strcmp(kind, error) == 0) return true;
    return false;
}

// The known fault that `s` passes through, for an end of kind `by`.
KnownFault const* knownFaultOn(Stack const& s, unsigned by)
{
    for (int k = 0; k < s.depth; ++k) {
        char const* const name = engineFunction(s, k);
        if (!name) continue;
        for (KnownFault const& f : kKnownFaults)
            if ((f.endsBy & by) && std::strcmp(name, f.entryPoint) == 0) return &f;
    }
    return nullptr;
}

// The last injected failure recorded on thread `tid`.
Stack const* lastFailureOn(Shared const& shared, long tid)
{
    Stack const* last = nullptr;
    for (Stack const& f : shared.failure) {
        unsigned const q = f.sequence.load(std::memory_order_acquire);
        if (q && f.tid == tid && (!last || q > last->sequence.load())) last = &f;
    }
    return last;
}

std::string describe(Stack const& s)
{
    std::string out;
    for (int k = 0; k < s.depth; ++k) {
        Dl_info info;
        char line[512];
        if (dladdr(s.frames[k], &info) && info.dli_fname) {
            char const* file = std::strrchr(info.dli_fname, '/');
            std::snprintf(line, sizeof line, "  #%d %p %s(%s+0x%lx)\n", k, s.frames[k], file ? file + 1 : info.dli_fname,
                          info.dli_sname ? info.dli_sname : "?",
                          static_cast<unsigned long>(static_cast<char*>(s.frames[k]) -
                                                     static_cast<char*>(info.dli_sname ? info.dli_saddr : info.dli_fbase)));
        } else {
            std::snprintf(line, sizeof line, "  #%d %p\n", k, s.frames[k]);
        }
        out += line;
    }
    return out;
}

// Judges one thread's end: its stack and its last injected failure; for a
// signal, also whether it was raised inside the allocator.
char const* judge(Shared const& shared, Stack const& end, unsigned by, std::string& report)
{
    report += "stack of thread " + std::to_string(end.tid) + ":\n" + describe(end);
    bool const inAllocator = by == kBySignal && (crashedInAllocator(end, shared.crashAt) ||
                                                 allocatorReport(shared.sanitizerReport));
    if (by == kBySignal && shared.sanitizerReport[0])
        report += std::string("a sanitizer was reporting: ") + shared.sanitizerReport + "\n";
    if (by == kBySignal)
        report += std::string("the signal was raised ") + (inAllocator ? "inside" : "outside") + " the allocator\n";
    Stack const* failure = lastFailureOn(shared, end.tid);
    if (!failure) {
        report += "no allocation failure was injected on that thread\n";
        return nullptr;
    }
    bool const engine = engineAllocation(*failure);
    report += std::string("its last injected allocation failure (") + (engine ? "the engine's" : "not the engine's") +
              "):\n" + describe(*failure);
    KnownFault const* fault = knownFaultOn(end, by);
    if (!fault && inAllocator) fault = knownFaultOn(*failure, kByCorruption);
    if (fault) report += std::string("known engine fault: ") + fault->entryPoint + ", " + fault->what + "\n";
    return engine && fault ? fault->entryPoint : nullptr;
}

}  // namespace

bool lastFailureInEngineWithin(char const* entryPoint)
{
    Stack const* failure = g_shared ? lastFailureOn(*g_shared, currentTid()) : nullptr;
    if (!failure || !engineAllocation(*failure)) return false;
    for (int k = 0; k < failure->depth; ++k) {
        char const* const name = engineFunction(*failure, k);
        if (name && std::strcmp(name, entryPoint) == 0) return true;
    }
    return false;
}

std::string lastFailureOnThisThread()
{
    Stack const* failure = g_shared ? lastFailureOn(*g_shared, currentTid()) : nullptr;
    return failure ? describe(*failure) : std::string();
}

TrialEnd runForkedTrial(std::function<int()> const& body, std::chrono::milliseconds timeout)
{
    TrialEnd end;
    void* const mapping = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        end.report = "no shared memory for the trial";
        return end;
    }
    auto* shared = new (mapping) Shared();
    std::fflush(nullptr);
    pid_t const pid = fork();
    if (pid == 0) {
        prepareChild(shared);
        int const code = body();
        std::fflush(nullptr);
        _exit(code);
    }
    if (pid < 0) {
        munmap(mapping, sizeof(Shared));
        end.report = "no child process";
        return end;
    }
    int status = 0;
    bool exited = false;
    auto const deadline = std::chrono::steady_clock::now() + timeout;
    while (!(exited = waitpid(pid, &status, WNOHANG) == pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!exited) {
        // Every thread's stack, then the end.
        kill(pid, SIGUSR1);
        unsigned seen = 0;
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            unsigned const now = shared->hung.load();
            if (now != 0 && now == seen) break;
            seen = now;
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        end.kind = TrialEnd::kHung;
        end.report = "hung: stopped after " + std::to_string(timeout.count()) + " ms\n";
        unsigned const n = std::min(shared->hung.load(), kThreads);
        if (n == 0) end.report += "no thread gave its stack\n";
        for (unsigned k = 0; k < n && !end.knownFault; ++k)
            if (shared->threads[k].sequence.load())
                end.knownFault = judge(*shared, shared->threads[k], kByHang, end.report);
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == kExitCrashed && shared->endBy.load()) {
        end.kind = TrialEnd::kCrashed;
        end.signal = shared->signal;
        unsigned const by = static_cast<unsigned>(shared->endBy.load());
        end.report = by == kByTerminate ? std::string("ended by std::terminate\n")
                                        : "ended by signal " + std::to_string(end.signal) + " (" +
                                              strsignal(end.signal) + ")\n";
        end.knownFault = judge(*shared, shared->end, by, end.report);
    } else if (WIFEXITED(status)) {
        end.exitCode = WEXITSTATUS(status);
        end.kind = end.exitCode == 0 ? TrialEnd::kPassed : TrialEnd::kFailed;
        if (end.exitCode) end.report = "exited with " + std::to_string(end.exitCode) + "\n";
    } else {
        end.kind = TrialEnd::kCrashed;
        end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        end.report = "ended by signal " + std::to_string(end.signal) + " without a stack\n";
    }
    shared->~Shared();
    munmap(mapping, sizeof(Shared));
    return end;
}

}  // namespace zorvtest
