#pragma once

#include "components/Toast.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetManager.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Fixtures shared by the preset tests: preset folders below the temporary HOME, preset files
// written by hand, and short ways to read names, toasts and parameters.
namespace presettest
{
inline juce::File presetsFolder()
{
    return testsupport::productFolder().getChildFile("Presets");
}

inline juce::File factoryFolder()
{
    return presetsFolder().getChildFile("Factory");
}

inline juce::File userFolder()
{
    return presetsFolder().getChildFile("User");
}

/** A preset file as a hand-written document; the parameters are PARAM children (id, value text). */
inline void writePreset(const juce::File& file, const juce::String& attributes = {},
                        const juce::StringPairArray& parameters = {}, const juce::String& tag = "drovaquen")
{
    juce::String text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + tag + " version=\"1.1.0\" " + attributes + ">\n";
    for (const auto& id : parameters.getAllKeys())
        text << "  <PARAM id=\"" << id << "\" value=\"" << parameters[id] << "\"/>\n";
    text << "</" << tag << ">\n";

    file.getParentDirectory().createDirectory();
    ASSERT_TRUE(file.replaceWithText(text));
}

inline juce::StringArray listedNames(const kestrune::PresetManager& manager)
{
    juce::StringArray names;
    for (const auto& preset : manager.presets)
        names.add(preset.name);
    return names;
}

inline juce::StringArray toastTexts(const vexa::ToastManager& toasts)
{
    juce::StringArray texts;
    for (auto* toast : toasts.toasts)
        texts.add(toast->message);
    return texts;
}

inline juce::StringArray childNames(const juce::ValueTree& node)
{
    juce::StringArray names;
    for (const auto& child : node)
        names.add(child.hasType("preset") ? child["name"].toString()
                                          : "[" + child["folder_name"].toString() + "]");
    return names;
}

inline float parameterValue(BrinzelAudioProcessor& processor, const juce::String& id)
{
    return processor.valueTreeState.getRawParameterValue(id)->load();
}

inline void setParameterValue(BrinzelAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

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
#ifdef DROVAQUEN_ADDRESS_SANITIZER
        // AddressSanitizer reserves terabytes of address space and maps more as it goes, so a cap on
        // it breaks the sanitizer; its own limit (max_allocation_size_mb) stops an endless read.
#else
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

/** Starts and ends every test with no preset folders and no settings below the temporary HOME. */
class PresetFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::productFolder().deleteRecursively(); }
    void TearDown() override { testsupport::productFolder().deleteRecursively(); }
};
} // namespace presettest
