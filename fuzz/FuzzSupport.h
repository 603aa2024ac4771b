#pragma once

#include "plugin/PluginProcessor.h"
#include "core/ProductInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace fuzzsupport
{
/** One processor for the whole fuzzing process, in a temporary HOME (so presets, settings and the
    log never touch the real configuration folder), torn down and removed again at exit. */
class Session
{
public:
    static Session& get()
    {
        static Session session;
        return session;
    }

    BrinzelAudioProcessor& processor() { return *plugin; }
    const juce::File& home() const { return homeFolder; }

private:
    Session()
        : homeFolder(makeTemporaryHome()), juceSession(std::make_unique<juce::ScopedJuceInitialiser_GUI>())
    {
        // A factory preset, so the list starts with "Initial Patch" as in an installed plug-in.
        auto factory = juce::File(kestrune::factoryPresetFolderPath()).getChildFile("Basic.kpre");
        factory.getParentDirectory().createDirectory();
        factory.replaceWithText(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<drovaquen version=\"1.1.0\" "
            "author=\"Fuzz\" description=\"\" categories=\"\">\r\n  <PARAM id=\"threshold\" "
            "value=\"-6.0\"/>\r\n</drovaquen>\r\n");
        plugin = std::make_unique<BrinzelAudioProcessor>();
    }

    ~Session()
    {
        // Let the update request end by itself: a request cut off at exit leaves its TLS library's
        // per-thread state behind, which the leak checker would report.
        if (plugin->updateChecker != nullptr)
            plugin->updateChecker->waitForThreadToExit(10000);
        plugin.reset();
        kestrune::UpdateChecker::waitForAbandonedRequests(10000);
        juceSession.reset();
        homeFolder.deleteRecursively();
    }

    static juce::File makeTemporaryHome()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/drovaquen-fuzz-home-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
        {
            std::perror("mkdtemp");
            std::abort();
        }
        setenv("HOME", pattern.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        return juce::File(pattern);
    }

    juce::File homeFolder;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceSession;
    std::unique_ptr<BrinzelAudioProcessor> plugin;
};

/** Stops the run (a crash libFuzzer reports, with the input) when an invariant does not hold. */
inline void require(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

/** Every parameter holds a finite value inside its range, in the parameter and in the state tree. */
inline void requireSaneParameters(BrinzelAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        require(ranged != nullptr, "parameter is not ranged");
        const float normalised = ranged->getValue();
        require(std::isfinite(normalised) && normalised >= 0.0f && normalised <= 1.0f, "normalised value");

        const auto& range = ranged->getNormalisableRange();
        const float raw = processor.valueTreeState.getRawParameterValue(ranged->getParameterID())->load();
        require(std::isfinite(raw) && raw >= range.start && raw <= range.end, "raw value");
    }
}
} // namespace fuzzsupport
