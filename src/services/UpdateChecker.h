#pragma once

#include <juce_core/juce_core.h>

namespace kestrune
{
/** Sends one update-check request on its own thread and ends; a 200 reply is read (at most
    maxReplyBytes) and dropped, anything else is not read at all. Nothing is reported.

    Thread contract: run() is the checker's thread; the owner's thread constructs and destroys it.
    `lock` guards `activeTransfer` and `reply` between the two, so the destructor can interrupt the
    request in flight. The request never touches the owner. */
class UpdateChecker : public juce::Thread
{
public:
    explicit UpdateChecker(juce::String installationId, juce::URL serviceUrl = defaultServiceUrl());

    /** Interrupts a request in flight and returns within milliseconds, whatever state it is in.
        The thread is never killed. Neither this nor run() lets an exception out. */
    ~UpdateChecker() override;

    void run() override;

    /** The service URL this build posts to (build option DROVAQUEN_UPDATE_URL). */
    static juce::URL defaultServiceUrl();

    /** The host's description reduced to its product family, e.g. "Steinberg Cubase 10.5" gives
        "Steinberg Cubase"; descriptions of other hosts stay as they are. */
    static juce::String hostText(const juce::String& hostDescription);

    /** The one-line JSON object that is posted: plugin, plugin_version, host, format, os, id. */
    static juce::String requestBody(const juce::String& host, const juce::String& format,
                                    const juce::String& installationId);

    static constexpr int connectionTimeoutMs = 3000;
    static constexpr int overallTimeoutMs = 4 * connectionTimeoutMs; // redirects and the reply included
    static constexpr size_t maxReplyBytes = 64 * 1024;

    /** What the request got back; final once the thread has ended. A status of 0 means no reply. */
    struct Reply
    {
        int statusCode = 0;
        size_t bodyBytesRead = 0;
    };
    Reply getReply() const;

    /** Waits until requests handed off by destroyed or timed-out checkers (a name lookup that cannot
        be interrupted) have been cleaned up. Neither module unload nor process exit waits for them:
        the module then stays loaded until the process ends. */
    static bool waitForAbandonedRequests(int timeoutMs);

private:
    /** The body of run(): one request, abandoned to a cleanup thread when it is cut off. */
    void performRequest();

    struct Transfer;

    juce::String installationId;
    juce::URL serviceUrl;
    juce::CriticalSection lock;
    Transfer* activeTransfer = nullptr; // owned by run() while the request is in flight
    Reply reply;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UpdateChecker)
};
} // namespace kestrune
