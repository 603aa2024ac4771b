// Counts the calling thread's allocator calls between two marks.
//
// A program that compiles AllocationCounter.cpp replaces the C allocator (malloc, calloc, realloc,
// the aligned allocators and free), forwarding to glibc's own entry points. operator new,
// juce::HeapBlock, AudioBuffer, Array and MemoryBlock all end up there, and so do the calls of every
// shared object the program loads (a VST3 bundle with its own JUCE included): the loader binds their
// allocator calls to the program's definitions. A thread's calls are counted only while one of its
// AllocationCountScope objects counts, so the calls of other threads (JUCE's message thread, the
// update checker) never disturb the count.
//
// Compile AllocationCounter.cpp into the test program itself, not into a static library (the linker
// would take it from there only by chance). AddressSanitizer owns the allocator: programs that use
// this are left out of the sanitizer build.
#pragma once

#include <string>

namespace testsupport
{
/** The calling thread's allocator calls counted since its last reset. */
struct AllocatorCalls
{
    int allocations = 0;
    int releases = 0;
    std::string first; // the first few calls, e.g. " malloc(8) free(0)"
};

/** Sets whether the calling thread's allocator calls are counted, for the scope's lifetime; the
    previous setting comes back at its end. A scope that does not count pauses an enclosing one. */
class AllocationCountScope
{
public:
    explicit AllocationCountScope(bool count = true);
    ~AllocationCountScope();

    AllocationCountScope(const AllocationCountScope&) = delete;
    AllocationCountScope& operator=(const AllocationCountScope&) = delete;

private:
    bool previous;
};

/** Forgets the calling thread's counted calls. Never allocates. */
void resetAllocatorCalls();

/** The calling thread's counted calls; making the text is not counted. */
AllocatorCalls allocatorCalls();

/** Whether the calling thread's allocator calls are being counted now. */
bool isCountingAllocations();
} // namespace testsupport
