/*
 * While any ScopedThreadStartFailure lives, this process's pthread_create refuses with EAGAIN and
 * counts each refusal; otherwise it hands the call to the next pthread_create the dynamic linker
 * finds.
 */
#include "ThreadStartFailure.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <pthread.h>

namespace
{
std::atomic<int> failing{0};
std::atomic<int> refused{0};
} // namespace

namespace testthreads
{
ScopedThreadStartFailure::ScopedThreadStartFailure()
{
    ++failing;
}

ScopedThreadStartFailure::~ScopedThreadStartFailure()
{
    --failing;
}

int refusedThreadStarts()
{
    return refused;
}
} // namespace testthreads

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) noexcept
{
    using Function = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    // Looked up once, on the first call; RTLD_NEXT skips this definition and finds the real one.
    static const auto real = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "pthread_create"));

    if (failing > 0)
    {
        ++refused;
        return EAGAIN;
    }
    return real(thread, attributes, start, argument);
}
