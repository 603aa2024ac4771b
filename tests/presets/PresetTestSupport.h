#pragma once

#include "components/Toast.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetManager.h"
#include "support/ChildProcess.h"
#include "support/PresetFiles.h"
#include "support/ProcessorReadings.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

#include <functional>

// Fixtures shared by the preset tests: preset folders below the temporary HOME, preset files
// written by hand, and short ways to read names, toasts and parameters.
namespace presettest
{
using testsupport::resultInChildProcess;

using testsupport::parameterValue;
using testsupport::setParameterValue;
using testsupport::toastTexts;

using testsupport::factoryFolder;
using testsupport::presetsFolder;
using testsupport::userFolder;
using testsupport::writePreset;

inline juce::StringArray listedNames(const kestrune::PresetManager& manager)
{
    juce::StringArray names;
    for (const auto& preset : manager.presets)
        names.add(preset.name);
    return names;
}

inline juce::StringArray childNames(const juce::ValueTree& node)
{
    juce::StringArray names;
    for (const auto& child : node)
        names.add(child.hasType("preset") ? child["name"].toString()
                                          : "[" + child["folder_name"].toString() + "]");
    return names;
}

/** Starts and ends every test with no preset folders and no settings below the temporary HOME. */
class PresetFolderTest : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::productFolder().deleteRecursively(); }
    void TearDown() override { testsupport::productFolder().deleteRecursively(); }
};
} // namespace presettest
