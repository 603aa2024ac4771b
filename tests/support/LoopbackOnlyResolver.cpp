/*
 * Replaces the C library's getaddrinfo for this process and routes each lookup by name. The
 * stalled name from the environment sleeps, hangingName waits at a shared gate, null or
 * "localhost" goes to the real resolver, and anything else is parsed only as a numeric address.
 * The gate is one mutex and condition variable guarding `released` and `hangingLookups`. Tests
 * call armHangingLookups, start a lookup on another thread, wait with waitUntilLookupHangs, then
 * call releaseHangingLookups.
 */
#include "LoopbackOnlyResolver.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <netdb.h>
#include <sstream>
#include <string>
#include <thread>

namespace
{
std::mutex gateMutex;
std::condition_variable gateChanged;
// Starts true, so lookups of hangingName return at once until armHangingLookups closes the gate.
bool released = true;
int hangingLookups = 0;

int hangUntilReleased()
{
    std::unique_lock<std::mutex> lock(gateMutex);
    ++hangingLookups;
    gateChanged.notify_all();
    // The notify above wakes waitUntilLookupHangs; the wait gives up after 10 s even if never
    // released, and the lookup fails as name not known either way.
    gateChanged.wait_for(lock, std::chrono::seconds(10), [] { return released; });
    --hangingLookups;
    return EAI_NONAME;
}

/** The name and seconds set in stalledLookupVariable ("name seconds"), if any. */
struct StalledLookup
{
    std::string name;
    int seconds = 0;
};

const StalledLookup& stalledLookup()
{
    // The variable is read once, at the first lookup; setting it later in the process has no
    // effect.
    static const StalledLookup stalled = []
    {
        StalledLookup result;
        if (const char* value = std::getenv(testresolver::stalledLookupVariable))
        {
            std::istringstream in(value);
            in >> result.name >> result.seconds;
        }
        return result;
    }();
    return stalled;
}

int stall(int seconds)
{
    std::unique_lock<std::mutex> lock(gateMutex);
    ++hangingLookups;
    gateChanged.notify_all();
    // The lock is dropped while sleeping so other lookups and the gate functions are not held up;
    // releaseHangingLookups does not cut this sleep short.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    lock.lock();
    --hangingLookups;
    return EAI_AGAIN;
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
    // RTLD_NEXT finds the next definition after this one, the C library's, looked up once on first
    // use.
    static const auto real = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "getaddrinfo"));

    const auto& stalled = stalledLookup();
    // Checked first, so a stalled name wins even over hangingName or "localhost".
    if (node != nullptr && !stalled.name.empty() && stalled.name == node)
        return stall(stalled.seconds);

    if (node != nullptr && std::strcmp(node, testresolver::hangingName) == 0)
        return hangUntilReleased();

    if (node == nullptr || std::strcmp(node, "localhost") == 0)
        return real(node, service, hints, result);

    // Numeric addresses only: AI_NUMERICHOST never queries a name server.
    struct addrinfo numericHints = {};
    if (hints != nullptr)
        numericHints = *hints;
    numericHints.ai_flags |= AI_NUMERICHOST;
    // Every failure becomes EAI_NONAME: a name such as "example.org" fails the numeric parse and
    // returns at once.
    return real(node, service, &numericHints, result) == 0 ? 0 : EAI_NONAME;
}
