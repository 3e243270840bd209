/*
 * Counts, per thread, the heap operations and mutex locks made while a realtime::Probe is armed.
 * Wrappers around the allocator entry points and the pthread lock calls bump the armed probe's
 * counters, then forward to the next definition. ArmedScope sets a thread_local pointer and
 * restores the previous one, so scopes nest and the innermost probe gets the counts. Under address
 * or thread sanitizer, the sanitizer's malloc and free hooks do the heap counting instead of
 * replacement functions. The mutex wrappers are used in both builds.
 */
#include "support/RealTimeProbe.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <dlfcn.h>
#include <pthread.h>

namespace
{
// thread_local, so wrappers running on threads that armed nothing see null and count nothing.
thread_local realtime::Probe* armedProbe = nullptr;

void countAllocation() noexcept
{
    if (auto* probe = armedProbe)
        ++probe->allocationCount;
}

void countDeallocation() noexcept
{
    if (auto* probe = armedProbe)
        ++probe->deallocationCount;
}
} // namespace

namespace realtime
{
// Saves the probe already armed so that the destructor can put it back, which keeps nested scopes
// on one thread correct.
ArmedScope::ArmedScope (Probe& probe) noexcept
    : previous (armedProbe)
{
    armedProbe = &probe;
}

ArmedScope::~ArmedScope()
{
    armedProbe = previous;
}
} // namespace realtime

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)

// The sanitizers own malloc and operator new; their allocator reports every heap operation to these hooks.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*,
                                                                              std::size_t),
                                                          void (*freeHook) (const volatile void*));

namespace
{
void onSanitizerMalloc (const volatile void*, std::size_t) noexcept
{
    countAllocation();
}

void onSanitizerFree (const volatile void*) noexcept
{
    countDeallocation();
}

// Initializing this constant is what installs the hooks, when the program's statics are set up.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree);
} // namespace

#else

// Every allocation of the process, operator new included, ends in these; they count and hand over to glibc.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* pointer, std::size_t size)
    {
        // Counts one allocation on every call, whatever pointer and size it is given.
        countAllocation();
        return __libc_realloc (pointer, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        // Served by the same glibc memalign call as memalign itself.
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        // Rejects alignments that are not a power of two or not a multiple of the pointer size,
        // before counting. With 8-byte pointers, 24 is a multiple of 8 but 24 & 23 is 16, so it
        // returns EINVAL and counts nothing.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        countAllocation();
        void* pointer = __libc_memalign (alignment, size);
        // A failed allocation has already been counted, and it leaves *result untouched.
        if (pointer == nullptr)
            return ENOMEM;
        *result = pointer;
        return 0;
    }

    void free (void* pointer)
    {
        // Freeing a null pointer does nothing, so it is not counted as a deallocation.
        if (pointer != nullptr)
            countDeallocation();
        __libc_free (pointer);
    }
}

#endif

// Mutex locks go on to the next definition: the C library's, or a sanitizer's interceptor in front of it.
namespace
{
using LockFunction = int (*) (pthread_mutex_t*);

std::atomic<LockFunction> nextMutexLock{nullptr};
std::atomic<LockFunction> nextMutexTrylock{nullptr};

// Resolved on first use; two threads racing here find the same definition.
LockFunction resolve (std::atomic<LockFunction>& next, const char* name) noexcept
{
    // Relaxed loads and stores carry only the pointer itself; nothing else is published with it.
    auto function = next.load (std::memory_order_relaxed);
    if (function == nullptr)
    {
        // RTLD_NEXT skips this object and finds the next definition in lookup order, so the call
        // does not come back into these wrappers.
        function = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, name));
        next.store (function, std::memory_order_relaxed);
    }
    return function;
}

void countLock() noexcept
{
    if (auto* probe = armedProbe)
        ++probe->lockCount;
}
} // namespace

extern "C"
{
    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        // Counted before the call, so a lock that waits or fails still counts once.
        countLock();
        return resolve (nextMutexLock, "pthread_mutex_lock") (mutex);
    }

    int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        // A try that finds the mutex taken still counts as a lock.
        countLock();
        return resolve (nextMutexTrylock, "pthread_mutex_trylock") (mutex);
    }
}
