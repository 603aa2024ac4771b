#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <memory>

namespace vexa
{
class ToastManager;
}

namespace kestrune
{
class KestruneProcessor;

/** Knows the presets: the factory and user folders scanned into a sorted tree and a numbered list,
    the current preset, and loading and saving.

    Thread contract: no lock of its own; callers keep scans, loads and saves on one thread at a time
    (the host's UI thread or the message thread). */
class PresetManager
{
public:
    struct PresetInfo
    {
        juce::String name;
        int index = 0;
        bool factory = false;
        juce::String author;
        juce::StringArray categories;
        juce::String path;
        juce::String description;
    };

    struct PresetSaveRequest
    {
        juce::String name;
        juce::String author;
        juce::String description;
        juce::String categories;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetSaved(PresetInfo preset) = 0;
        virtual void presetLoaded(PresetInfo preset) = 0;
    };

    PresetManager(KestruneProcessor* processor, juce::AudioProcessorValueTreeState* valueTreeState,
                  vexa::ToastManager* toastManager, std::function<void(juce::ValueTree)>* stateLoadCallback);

    void loadPresets();
    juce::ValueTree scanPresetFolder(const juce::File& folder, const juce::String& displayName);
    static void sortPresetTree(juce::ValueTree& node);

    void savePreset(PresetSaveRequest request);
    bool loadPreset(int index);

    /** Asked before an existing preset file is overwritten; true means overwrite. The plug-in asks
        with a modal OK/Cancel box; tests answer without a display. */
    std::function<bool()> confirmOverwrite;

    struct PresetTreeComparator
    {
        static int compareElements(const juce::ValueTree& first, const juce::ValueTree& second);
    };

    bool factoryPresetsFound = false;
    juce::String factoryPresetFolder;
    juce::String userPresetFolder;
    KestruneProcessor* processor = nullptr;
    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
    std::shared_ptr<juce::XmlElement> initialState;
    PresetInfo currentPreset;
    vexa::ToastManager* toastManager = nullptr;
    std::function<void(juce::ValueTree)>* stateLoadCallback = nullptr;
    juce::ValueTree presetTree;
    juce::Array<PresetInfo> presets;
    juce::ListenerList<Listener> listeners;
};
} // namespace kestrune
