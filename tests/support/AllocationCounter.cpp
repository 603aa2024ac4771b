// The counting allocator declared in AllocationCounter.h.
#include "AllocationCounter.h"

#include <malloc.h>
#include <cerrno>
#include <cstdlib>

extern "C"
{
    // glibc's internal entry points, so the replacements below reach the real allocator without
    // calling themselves.
    void* __libc_malloc(std::size_t size);
    void* __libc_calloc(std::size_t count, std::size_t size);
    void* __libc_realloc(void* p, std::size_t size);
    void* __libc_memalign(std::size_t alignment, std::size_t size);
    void __libc_free(void* p);
}

namespace
{
// Plain thread-local data with constant initialisers: reaching it never allocates.
struct Tally
{
    static constexpr int maxRecorded = 8;
    struct Call
    {
        const char* function;
        std::size_t size;
    };

    bool counting = false;
    int allocations = 0;
    int releases = 0;
    int recorded = 0;
    Call calls[maxRecorded] = {};
};
// Each thread has its own tally, so counting on one thread never sees another thread's calls.
thread_local Tally tally;

void note(const char* function, std::size_t size, bool allocation)
{
    auto& t = tally;
    if (!t.counting)
        return;
    // Counting goes on after the record is full; only the first maxRecorded (8) calls keep a name
    // and size.
    ++(allocation ? t.allocations : t.releases);
    if (t.recorded < Tally::maxRecorded)
        t.calls[t.recorded++] = {function, size};
}

bool isPowerOfTwo(std::size_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}
} // namespace

extern "C"
{
    void* malloc(std::size_t size) noexcept
    {
        note("malloc", size, true);
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size) noexcept
    {
        // The recorded size is the product: calloc(4, 16) records 64.
        note("calloc", count * size, true);
        return __libc_calloc(count, size);
    }

    void* realloc(void* p, std::size_t size) noexcept
    {
        // A realloc counts as one allocation and never as a release, whatever p and size are.
        note("realloc", size, true);
        return __libc_realloc(p, size);
    }

    void* memalign(std::size_t alignment, std::size_t size) noexcept
    {
        note("memalign", size, true);
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
    {
        note("aligned_alloc", size, true);
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
    {
        note("posix_memalign", size, true);
        // Noted before this check, so a rejected call still counts. Alignment 4 with 8-byte
        // pointers is a power of two but 4 % 8 != 0, so it gives EINVAL.
        if (!isPowerOfTwo(alignment) || alignment % sizeof(void*) != 0)
            return EINVAL;
        void* p = __libc_memalign(alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    void free(void* p) noexcept
    {
        // free(nullptr) is not counted, so releases match the non-null pointers freed.
        if (p != nullptr)
            note("free", 0, false);
        __libc_free(p);
    }
}

namespace testsupport
{
// Keeps the thread's earlier setting so the destructor restores it, which lets scopes nest.
AllocationCountScope::AllocationCountScope(bool count) : previous(tally.counting)
{
    tally.counting = count;
}

AllocationCountScope::~AllocationCountScope()
{
    tally.counting = previous;
}

void resetAllocatorCalls()
{
    const auto counting = tally.counting;
    // Plain assignment of a constant-initialised struct, so resetting never allocates; the
    // counting flag survives, so an enclosing scope keeps counting.
    tally = Tally{};
    tally.counting = counting;
}

AllocatorCalls allocatorCalls()
{
    // Copied before pausing, so building the strings below neither counts nor alters the figures
    // returned, e.g. first = " malloc(8) free(0)".
    const auto counted = tally;
    const AllocationCountScope paused(false);
    AllocatorCalls result;
    result.allocations = counted.allocations;
    result.releases = counted.releases;
    for (int i = 0; i < counted.recorded; ++i)
        result.first +=
            std::string(" ") + counted.calls[i].function + "(" + std::to_string(counted.calls[i].size) + ")";
    return result;
}

bool isCountingAllocations()
{
    return tally.counting;
}
} // namespace testsupport
