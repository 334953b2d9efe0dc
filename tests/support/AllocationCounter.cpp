#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace
{
// Only the thread that started counting is counted: JUCE's timer and message threads
// allocate on their own schedule, which says nothing about the code under test.
thread_local bool counting = false;
std::atomic<int> allocations{0};

void noteAllocation() noexcept
{
    if (counting)
        allocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

namespace AllocationCounter
{
void start()
{
    allocations = 0;
    counting = true;
}

int stop()
{
    counting = false;
    return allocations.load();
}
} // namespace AllocationCounter

#if defined(__SANITIZE_ADDRESS__)
#define KELTO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELTO_ADDRESS_SANITIZER 1
#endif
#endif

#if KELTO_ADDRESS_SANITIZER
// The sanitizer owns the allocator; its hooks see every allocation, operator new included.
// Declared here: GCC does not ship the sanitizer's allocator header, only its runtime.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*));

namespace
{
void onAllocation(const volatile void*, std::size_t) noexcept
{
    noteAllocation();
}
void onFree(const volatile void*) noexcept {}

const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onAllocation, onFree);
} // namespace
#elif defined(__GLIBC__)
// Replaces the C allocation functions for the whole process (operator new, JUCE's HeapBlock and
// C code all end up here) and hands the work on to glibc's own allocator.
extern "C"
{
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
    void* __libc_memalign(std::size_t, std::size_t);
    void __libc_free(void*);

    void* malloc(std::size_t size)
    {
        noteAllocation();
        return __libc_malloc(size);
    }
    void* calloc(std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }
    void* realloc(void* p, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc(p, size);
    }
    void free(void* p)
    {
        __libc_free(p);
    }
    void* memalign(std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }
    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }
    int posix_memalign(void** out, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* p = __libc_memalign(alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *out = p;
        return 0;
    }
}
#else
#error "AllocationCounter needs glibc or the address sanitizer"
#endif
