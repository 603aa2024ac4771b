#include "LoopbackOnlyResolver.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <netdb.h>

namespace
{
std::mutex gateMutex;
std::condition_variable gateChanged;
bool released = true;
int hangingLookups = 0;

int hangUntilReleased()
{
    std::unique_lock<std::mutex> lock(gateMutex);
    ++hangingLookups;
    gateChanged.notify_all();
    gateChanged.wait_for(lock, std::chrono::seconds(10), [] { return released; });
    --hangingLookups;
    return EAI_NONAME;
}
} // namespace

namespace testresolver
{
void armHangingLookups()
{
    const std::lock_guard<std::mutex> lock(gateMutex);
    released = false;
}

bool waitUntilLookupHangs(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(gateMutex);
    return gateChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [] { return hangingLookups > 0; });
}

void releaseHangingLookups()
{
    const std::lock_guard<std::mutex> lock(gateMutex);
    released = true;
    gateChanged.notify_all();
}
} // namespace testresolver

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints,
                           struct addrinfo** result)
{
    using Function = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const auto real = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "getaddrinfo"));

    if (node != nullptr && std::strcmp(node, testresolver::hangingName) == 0)
        return hangUntilReleased();

    if (node == nullptr || std::strcmp(node, "localhost") == 0)
        return real(node, service, hints, result);

    // Numeric addresses only: AI_NUMERICHOST never queries a name server.
    struct addrinfo numericHints = {};
    if (hints != nullptr)
        numericHints = *hints;
    numericHints.ai_flags |= AI_NUMERICHOST;
    return real(node, service, &numericHints, result) == 0 ? 0 : EAI_NONAME;
}
