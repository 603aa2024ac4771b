#include "UpdateChecker.h"

namespace kestrune
{
UpdateChecker::UpdateChecker(juce::String id, juce::URL url)
    : juce::Thread("Update Checker"), installationId(std::move(id)), serviceUrl(std::move(url))
{
}

UpdateChecker::~UpdateChecker()
{
    stopThread(200);
}

juce::URL UpdateChecker::defaultServiceUrl()
{
    return juce::URL(DROVAQUEN_UPDATE_URL);
}

void UpdateChecker::run() {}

bool UpdateChecker::postDataSendProgress(juce::WebInputStream&, int, int)
{
    return !threadShouldExit();
}
} // namespace kestrune
