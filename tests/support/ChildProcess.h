#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define DROVAQUEN_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DROVAQUEN_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef DROVAQUEN_TEST_ADDRESS_SANITIZER
#define DROVAQUEN_TEST_ADDRESS_SANITIZER 0
#endif

namespace testsupport
{
/** Runs `body` in a forked child and gives its result (0 for all well), or 128 plus the signal that
    ended it: SIGALRM (142) when it ran past `timeoutSeconds`, a hang. Its address space is capped, so
    a read that never ends fails there instead of taking the machine's memory. */
inline int resultInChildProcess(const std::function<int()>& body, unsigned timeoutSeconds = 30)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0)
    {
        alarm(timeoutSeconds);
#if !DROVAQUEN_TEST_ADDRESS_SANITIZER
        // AddressSanitizer reserves terabytes of address space, so a cap would break it; its own
        // limit (max_allocation_size_mb) stops an endless read instead.
        const rlimit memory{rlim_t(8) << 30, rlim_t(8) << 30};
        setrlimit(RLIMIT_AS, &memory);
#endif
        int result = 125;
        try
        {
            result = body();
        }
        catch (...)
        {
        }
        std::_Exit(result);
    }

    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
} // namespace testsupport
