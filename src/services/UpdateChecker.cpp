#include "UpdateChecker.h"

#include "core/ExceptionBarrier.h"
#include "core/ProductInfo.h"
#include "ModuleLifetime.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#ifndef DROVAQUEN_UPDATE_URL
#error "DROVAQUEN_UPDATE_URL must be defined by the build"
#endif

namespace kestrune
{
namespace
{
/** Threads that finish the cleanup of abandoned requests. Freeing a curl transfer whose name lookup
    is still running waits for that lookup, which nothing can interrupt; so it is done here, away from
    the checker. When such a thread is still running a moment after its request ended, the module is
    kept loaded for good (keepModuleLoaded), so neither unloading it nor ending the process waits for
    the network: the instance is never destroyed, and threads still running at exit end with the
    process.

    Thread contract: start() and waitUntilIdle() may be called from any thread. */
class BackgroundCleanups
{
public:
    static BackgroundCleanups& instance()
    {
        // Made in static storage and never destroyed: at process exit threads may still be in it. Not
        // on the heap either, where it would be memory lost each time the module is unloaded.
        alignas(BackgroundCleanups) static unsigned char storage[sizeof(BackgroundCleanups)];
        static auto* cleanups = new (storage) BackgroundCleanups();
        return *cleanups;
    }

    /** Runs `work` on a thread of its own; false (and `work` not run) if no thread could be started. */
    template <typename Work> bool start(Work work) noexcept
    {
        try
        {
            const std::lock_guard<std::mutex> guard(mutex);
            joinFinished();

            auto& entry = entries.emplace_back();
            try
            {
                entry.thread = std::thread(
                    [this, &entry, work]() noexcept
                    {
                        juce::Thread::setCurrentThreadName("Update Checker");
                        work();

                        const std::lock_guard<std::mutex> finishedGuard(mutex);
                        entry.finished = true;
                        finishedCondition.notify_all();
                    });
                return true;
            }
            catch (...)
            {
                entries.pop_back();
                throw;
            }
        }
        catch (...)
        {
            return false;
        }
    }

    /** A negative time-out waits as long as it takes. */
    bool waitUntilIdle(int timeoutMs)
    {
        std::unique_lock<std::mutex> guard(mutex);
        const auto idle = [this] { return allFinished(); };
        bool result = true;
        if (timeoutMs < 0)
            finishedCondition.wait(guard, idle);
        else
            result = finishedCondition.wait_for(guard, std::chrono::milliseconds(timeoutMs), idle);
        joinFinished();
        return result;
    }

private:
    BackgroundCleanups() = default;

    struct Entry
    {
        std::thread thread;
        bool finished = false;
    };

    bool allFinished() const
    {
        return std::all_of(entries.begin(), entries.end(), [](const Entry& e) { return e.finished; });
    }

    void joinFinished()
    {
        for (auto it = entries.begin(); it != entries.end();)
        {
            if (it->finished)
            {
                it->thread.join();
                it = entries.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }

    std::mutex mutex;
    std::condition_variable finishedCondition;
    std::list<Entry> entries;
};

/** Without the module kept loaded, unloading it must wait for the threads still running in it. */
struct WaitForCleanupsAtUnload
{
    ~WaitForCleanupsAtUnload()
    {
        if (!moduleIsKeptLoaded())
            BackgroundCleanups::instance().waitUntilIdle(-1);
    }
} waitForCleanupsAtUnload;

void appendJsonString(juce::String& out, const juce::String& text)
{
    out << '"';
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        switch (c)
        {
        case '"':
            out << "\\\"";
            break;
        case '\\':
            out << "\\\\";
            break;
        case '\b':
            out << "\\b";
            break;
        case '\f':
            out << "\\f";
            break;
        case '\n':
            out << "\\n";
            break;
        case '\r':
            out << "\\r";
            break;
        case '\t':
            out << "\\t";
            break;
        default:
            if (c < 32)
                out << "\\u" << juce::String::toHexString((int)c).paddedLeft('0', 4);
            else
                out << juce::String::charToString(c);
        }
    }
    out << '"';
}
} // namespace

//==============================================================================
/** One HTTP request through libcurl's multi interface, so that another thread can wake it at once.

    Thread contract: the owning thread runs prepare() and perform(); cancel() may come from any
    thread while the transfer is alive. It holds no reference to anything outside itself. */
struct UpdateChecker::Transfer
{
    ~Transfer()
    {
        if (easy != nullptr)
        {
            if (multi != nullptr)
                curl_multi_remove_handle(multi, easy); // waits for a name lookup still running
            curl_easy_cleanup(easy);
        }
        if (multi != nullptr)
            curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    }

    bool prepare(const std::string& url, const std::string& body)
    {
        multi = curl_multi_init();
        easy = curl_easy_init();
        if (multi == nullptr || easy == nullptr)
            return false;

        for (auto* header : {"Content-Type: application/json", "Accept: application/json"})
        {
            auto* appended = curl_slist_append(headers, header);
            if (appended == nullptr)
                return false;
            headers = appended;
        }

        const auto userAgent = std::string("curl/") + curl_version_info(CURLVERSION_NOW)->version;

        const bool ok =
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_POST, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, (long)body.size()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.c_str()) == CURLE_OK &&
#if LIBCURL_VERSION_NUM >= 0x075500 // plain web requests only, the redirects too
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
#else
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS, (long)(CURLPROTO_HTTP | CURLPROTO_HTTPS)) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, (long)(CURLPROTO_HTTP | CURLPROTO_HTTPS)) ==
                CURLE_OK &&
#endif
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L) == CURLE_OK &&
            // A reply slower than 100 bytes a second for the time-out ends the request.
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 100L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, (long)(connectionTimeoutMs / 1000)) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, receiveBody) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, this) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, markConnected) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PREREQDATA, this) == CURLE_OK;

        return ok && curl_multi_add_handle(multi, easy) == CURLM_OK;
    }

    /** Runs until the reply is complete (true), or until cancelled or not connected within the
        time-out (false). The connection time-out is kept here rather than in curl, because curl
        ending a transfer during a name lookup would wait for the lookup inside curl_multi_perform. */
    bool perform()
    {
        const auto start = juce::Time::getMillisecondCounter();

        while (!cancelled)
        {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK)
                return false;
            if (running == 0)
                return true;

            // Connected within the time-out, and done within a few times that in all: a redirect to
            // another server has no connection time-out of its own here.
            const auto elapsed = (int)(juce::Time::getMillisecondCounter() - start);
            const int limit = connected ? overallTimeoutMs : connectionTimeoutMs;
            if (elapsed >= limit)
                return false;
            const int waitMs = juce::jmin(1000, limit - elapsed);

            if (curl_multi_poll(multi, nullptr, 0, waitMs, nullptr) != CURLM_OK)
                return false;
        }
        return false;
    }

    /** Makes perform() return at once; the request is then abandoned. */
    void cancel()
    {
        cancelled = true;
        curl_multi_wakeup(multi);
    }

    int statusCode() const
    {
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        return (int)code;
    }

    static size_t receiveBody(char*, size_t size, size_t count, void* userData)
    {
        auto& transfer = *static_cast<Transfer*>(userData);

        // Taking less than offered ends the transfer and closes the connection: the body of a
        // non-200 reply is never read, and a 200 body only up to the limit.
        if (transfer.cancelled || transfer.statusCode() != 200)
            return 0;

        const auto taken = std::min(size * count, maxReplyBytes - transfer.bodyBytesRead);
        transfer.bodyBytesRead += taken;
        return taken;
    }

    static int markConnected(void* userData, char*, char*, int, int)
    {
        static_cast<Transfer*>(userData)->connected = true;
        return CURL_PREREQFUNC_OK;
    }

    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> connected{false};
    size_t bodyBytesRead = 0;
};

//==============================================================================
UpdateChecker::UpdateChecker(juce::String id, juce::URL url)
    : juce::Thread("Update Checker"), installationId(std::move(id)), serviceUrl(std::move(url))
{
}

UpdateChecker::~UpdateChecker()
{
    try
    {
        signalThreadShouldExit();
        {
            const juce::ScopedLock sl(lock);
            if (activeTransfer != nullptr)
                activeTransfer->cancel();
        }

        // No time-out on purpose: a time-out would make JUCE kill a thread still running after it. Once
        // woken, run() returns within milliseconds (what cannot be interrupted is left to a cleanup thread).
        waitForThreadToExit(-1);
    }
    catch (...)
    {
    }
}

juce::URL UpdateChecker::defaultServiceUrl()
{
    return juce::URL(DROVAQUEN_UPDATE_URL);
}

juce::String UpdateChecker::hostText(const juce::String& hostDescription)
{
    for (auto* family :
         {"Ableton Live", "Steinberg Cubase", "Steinberg Nuendo", "Steinberg Wavelab", "Cakewalk Sonar"})
        if (hostDescription.contains(family))
            return family;

    return hostDescription;
}

juce::String UpdateChecker::requestBody(const juce::String& host, const juce::String& format,
                                        const juce::String& id)
{
    const std::pair<const char*, juce::String> members[] = {
        {"plugin", productName}, {"plugin_version", productVersion},
        {"host", host},          {"format", format},
        {"os", "Linux"},         {"id", id}};

    juce::String body("{");
    for (const auto& [key, value] : members)
    {
        if (key != members[0].first)
            body << ", ";
        appendJsonString(body, key);
        body << ": ";
        appendJsonString(body, value);
    }
    return body + "}";
}

UpdateChecker::Reply UpdateChecker::getReply() const
{
    const juce::ScopedLock sl(lock);
    return reply;
}

bool UpdateChecker::waitForAbandonedRequests(int timeoutMs)
{
    return BackgroundCleanups::instance().waitUntilIdle(timeoutMs);
}

void UpdateChecker::run()
{
    withoutEscapingExceptions("Update check failed", [this] { performRequest(); });
}

void UpdateChecker::performRequest()
{
    const juce::String format =
        juce::AudioProcessor::getWrapperTypeDescription(juce::PluginHostType::getPluginLoadedAs());
    const auto body =
        requestBody(hostText(juce::PluginHostType().getHostDescription()), format, installationId);

    auto transfer = std::make_unique<Transfer>();
    if (!transfer->prepare(serviceUrl.toString(false).toStdString(), body.toStdString()))
        return;

    {
        const juce::ScopedLock sl(lock);
        if (threadShouldExit())
            return; // nothing has been started yet, so the cleanup cannot block
        activeTransfer = transfer.get();
    }

    const bool completed = transfer->perform();

    {
        const juce::ScopedLock sl(lock);
        activeTransfer = nullptr;
        reply = {transfer->statusCode(), transfer->bodyBytesRead};
    }

    if (completed)
        return;

    // From here on nothing may free the transfer on this thread: that could wait for the lookup.
    auto* abandoned = transfer.release();
    if (!BackgroundCleanups::instance().start([abandoned] { delete abandoned; }))
    {
        // Its lookup may still be running in a thread of curl's: the module must stay.
        keepModuleLoaded();
        juce::Logger::writeToLog("Update check: no thread for the cleanup; the abandoned request is "
                                 "left as it is");
        return;
    }

    // A lookup usually ends within a moment, and so does its cleanup: only one that goes on (a name
    // server that does not answer) keeps the module loaded, so that a host can unload it otherwise.
    // Until this returns, the instance is alive, so the module cannot go away under the cleanup.
    constexpr int cleanupGraceMs = 50;
    if (!BackgroundCleanups::instance().waitUntilIdle(cleanupGraceMs) && !keepModuleLoaded())
        juce::Logger::writeToLog("Update check: module cannot be kept loaded; unloading will wait "
                                 "for the abandoned request");
}
} // namespace kestrune
