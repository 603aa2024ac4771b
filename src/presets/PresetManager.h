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
/** What the preset manager asks of the processor that owns it, around every preset save and load.
    Called on the preset manager's thread. */
class PresetHooks
{
public:
    virtual ~PresetHooks() = default;

    virtual void presetStateCreated(juce::ValueTree& state, bool isInitialState) = 0;
    virtual void stateSaveStarting(bool isPreset, bool isInitialState) = 0;
    virtual void stateLoadStarting(bool isPreset, bool isInitialState) = 0;
    virtual void stateSaveFinished(bool isPreset, bool isInitialState) = 0;
    virtual void stateLoadFinished(bool isPreset, bool isInitialState) = 0;

    /** The preset list or the current preset changed: the host's program list is stale. */
    virtual void presetListChanged() = 0;

    /** A preset was loaded, by whoever asked (the host or the editor): the host's current program moved. */
    virtual void currentPresetLoaded() = 0;

    /** A preset was saved with this author name: remember it for the next save. */
    virtual void presetAuthorUsed(const juce::String& author) = 0;
};

/** Knows the presets: the factory and user folders scanned into a sorted tree and a numbered list,
    the current preset, and loading and saving ".kpre" files.

    The tree ("presets") holds one folder node per root folder ("f_factory", "f_user") with preset
    nodes ("preset") and sub-folder nodes below; the list `presets` holds the same presets in tree
    pre-order, position i having index i.

    Thread contract: no lock of its own; callers keep scans, loads and saves on one thread at a time
    (the host's UI thread or the message thread). */
class PresetManager
{
public:
    /** One preset as listed; a value type. */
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

    /** The longest description, in characters, the save dialog takes. Written as a preset file, any
        text of this length (each character a reference of up to ten bytes, as JUCE writes everything
        beyond ASCII) stays far within what the bounded reader accepts, so the preset is listed. */
    static constexpr int maxDescriptionLength = 2000;

    /** What the save dialog asks to save; `categories` is one text, names separated by ",". */
    struct PresetSaveRequest
    {
        juce::String name;
        juce::String author;
        juce::String description;
        juce::String categories;
    };

    /** Told after a save and after a load, with a copy of the current preset. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetSaved(PresetInfo preset) = 0;
        virtual void presetLoaded(PresetInfo preset) = 0;
    };

    /** Any pointer may be null (a manager without hooks only scans). Sets the folders, scans
        them and makes the first listed preset current. */
    PresetManager(PresetHooks* hooks, juce::AudioProcessorValueTreeState* valueTreeState,
                  vexa::ToastManager* toastManager, std::function<void(juce::ValueTree)>* stateLoadCallback);

    /** Rebuilds `presetTree` and `presets` from both folders. Listeners of `presetTree` stay
        registered (they see valueTreeRedirected, then the two roots being added). */
    void loadPresets();

    /** The folder node of one root folder with everything below it, sorted. */
    juce::ValueTree scanPresetFolder(const juce::File& folder, const juce::String& displayName);

    /** The record of a preset node of the tree, as the list holds it. */
    static PresetInfo makePresetInfo(const juce::ValueTree& node);

    /** The listed preset with this file path (the built-in "Initial Patch" has the empty path), or
        null. Paths, not numbers, identify a preset across rescans, which renumber the list. */
    const PresetInfo* findPreset(const juce::String& path) const;

    /** Sorts a node's children, and recursively theirs: "Initial Patch", presets, then folders. */
    static void sortPresetTree(juce::ValueTree& node);

    /** Writes the current parameter state as a preset into the user folder (asking before it
        overwrites a file), rescans and makes the saved preset current. Failures are toasts; a preset
        whose file would not read back (texts too long for the bounded reader) is not written. */
    void savePreset(PresetSaveRequest request);

    /** Applies the preset with this index; false (and nothing changed) when there is no such preset
        or its file cannot be read or is not one of ours. */
    bool loadPreset(int index);

    /** Asked before an existing preset file is overwritten, before the save starts; true means
        overwrite. By default a modal OK/Cancel box; the editor's save dialog asks the user without a
        modal loop and answers here for its own saves; tests answer without a display. */
    std::function<bool()> confirmOverwrite;

    /** The overwrite question's texts, wherever it is asked. */
    static constexpr const char* overwriteQuestionTitle = "Overwite Preset?";
    static constexpr const char* overwriteQuestionMessage =
        "A preset already exists with that name. Would you like to overwrite it?";

    struct PresetTreeComparator
    {
        static int compareElements(const juce::ValueTree& first, const juce::ValueTree& second);
    };

    bool factoryPresetsFound = false;
    juce::String factoryPresetFolder;
    juce::String userPresetFolder;
    PresetHooks* hooks = nullptr;
    juce::AudioProcessorValueTreeState* valueTreeState = nullptr;
    std::shared_ptr<juce::XmlElement> initialState;
    PresetInfo currentPreset;
    vexa::ToastManager* toastManager = nullptr;
    std::function<void(juce::ValueTree)>* stateLoadCallback = nullptr;
    juce::ValueTree presetTree;
    juce::Array<PresetInfo> presets;
    juce::ListenerList<Listener> listeners;

    /** The modal OK/Cancel question the plug-in asks before overwriting; true for OK. */
    static bool askToOverwrite();

    /** The file a preset of this name is saved to, or an invalid File when the name is blank or the
        file would not lie inside the user folder ("." and ".." resolved; "/" addresses sub-folders). */
    juce::File userPresetFileFor(const juce::String& name) const;

    /** An error toast, when the manager has a toast overlay. */
    void showError(const juce::String& message);

private:
    void numberPresets(const juce::ValueTree& node, int& counter);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetManager)
};
} // namespace kestrune
