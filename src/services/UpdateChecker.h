#pragma once

#include <juce_core/juce_core.h>

namespace kestrune
{
/** Sends one update-check request on its own thread and ends; the reply is read and dropped.

    Thread contract: run() is the checker's thread; the owner's thread constructs and destroys it.
    `lock` guards `stream` between the two. */
class UpdateChecker : public juce::Thread, public juce::WebInputStream::Listener
{
public:
    explicit UpdateChecker(juce::String installationId, juce::URL serviceUrl = defaultServiceUrl());
    ~UpdateChecker() override;

    void run() override;
    bool postDataSendProgress(juce::WebInputStream& request, int bytesSent, int totalBytes) override;

    static juce::URL defaultServiceUrl();

private:
    juce::String installationId;
    juce::URL serviceUrl;
    juce::CriticalSection lock;
    std::unique_ptr<juce::WebInputStream> stream;
};
} // namespace kestrune
