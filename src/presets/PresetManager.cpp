#include "PresetManager.h"

#include "engine/KestruneProcessor.h"
#include "engine/ProductInfo.h"

namespace kestrune
{
PresetManager::PresetManager(KestruneProcessor* owner, juce::AudioProcessorValueTreeState* state,
                             vexa::ToastManager* toasts, std::function<void(juce::ValueTree)>* loadCallback)
    : processor(owner), valueTreeState(state), toastManager(toasts), stateLoadCallback(loadCallback)
{
    factoryPresetFolder = factoryPresetFolderPath();
    userPresetFolder = userPresetFolderPath();
    loadPresets();
    if (!presets.isEmpty())
        currentPreset = presets.getFirst();
}

void PresetManager::loadPresets() {}

juce::ValueTree PresetManager::scanPresetFolder(const juce::File&, const juce::String&)
{
    return {};
}

void PresetManager::sortPresetTree(juce::ValueTree&) {}

int PresetManager::PresetTreeComparator::compareElements(const juce::ValueTree&, const juce::ValueTree&)
{
    return 0;
}

void PresetManager::savePreset(PresetSaveRequest) {}

bool PresetManager::loadPreset(int)
{
    return false;
}
} // namespace kestrune
