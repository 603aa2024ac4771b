#pragma once

#include "components/IconButton.h"
#include "components/Panel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

namespace kestrune
{
// Placeholder with the bar's public interface; the bar itself is being built.
class TopBar : public vexa::Panel
{
public:
    explicit TopBar(juce::AudioProcessorValueTreeState& state);

    std::function<void()> manualButtonClicked = [] {};
    std::function<void()> settingsButtonClicked = [] {};
    std::function<void()> savePresetButtonClicked = [] {};
    std::function<void()> previousPresetButtonClicked = [] {};
    std::function<void()> nextPresetButtonClicked = [] {};
    std::function<void()> presetBrowserButtonClicked = [] {};
    std::function<void(int)> presetSelected = [](int) {};

    vexa::IconButton presetBrowserButton;
    vexa::IconButton previousPresetButton;
    vexa::IconButton nextPresetButton;
    vexa::IconButton savePresetButton;
    juce::ComboBox presetComboBox;
};
} // namespace kestrune
