#pragma once

// A test program that links ThreadStartFailure.cpp replaces pthread_create: while a
// ScopedThreadStartFailure lives, every new thread of the process fails to start (EAGAIN), as when
// a process has reached its thread limit. Otherwise threads start as usual.
namespace testthreads
{
class ScopedThreadStartFailure
{
public:
    ScopedThreadStartFailure();
    ~ScopedThreadStartFailure();
    ScopedThreadStartFailure(const ScopedThreadStartFailure&) = delete;
    ScopedThreadStartFailure& operator=(const ScopedThreadStartFailure&) = delete;
};

/** Threads refused since the program started. */
int refusedThreadStarts();
} // namespace testthreads
