#pragma once

#include "editor/ModalWindow.h"

#include "components/Label.h"
#include "presets/PresetManager.h"
#include "services/SettingsFile.h"

#include <functional>

namespace kestrune
{
/** The dialog in which the user saves the current state as a preset: name, description, categories
    and author. The description takes at most PresetManager::maxDescriptionLength characters, typed
    or pasted; a count beside its label shows how many it holds. Each showing makes sure the user
    preset folder exists and refills the fields. "Save" asks first when a preset of that name exists
    (without blocking: the answer arrives later and is dropped when the dialog is gone by then), then
    hands the request to `onSave`; the owner hides the dialog once the save was reported.
    Thread contract: message thread only. */
class SavePresetModal : public ModalWindow, public juce::Button::Listener, public juce::ChangeBroadcaster
{
public:
    SavePresetModal(PresetManager* manager, SettingsFile* settings);
    ~SavePresetModal() override;

    void visibilityChanged() override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    std::function<void(PresetManager::PresetSaveRequest)> onSave = [](PresetManager::PresetSaveRequest) {};

    juce::TextButton cancelButton;
    juce::TextButton saveButton;
    vexa::Label nameLabel;
    vexa::Label categoriesLabel;
    vexa::Label descriptionLabel;
    vexa::Label authorLabel;
    /** "<characters> / <limit>" of the description, right-aligned on its label's row. */
    vexa::Label descriptionLengthLabel;
    juce::TextEditor nameEditor;
    juce::TextEditor categoriesEditor;
    juce::TextEditor descriptionEditor;
    juce::TextEditor authorEditor;
    PresetManager* presetManager = nullptr;
    SettingsFile* settings = nullptr;

    /** The question asked before an existing preset is overwritten, while it is open. */
    juce::Component* overwriteQuestion() const { return question.getComponent(); }

private:
    bool makeUserFolder();
    void fillFields();
    void showDescriptionLength();
    void save(const PresetManager::PresetSaveRequest& request, bool overwrite);

    juce::Component::SafePointer<juce::Component> question;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SavePresetModal)
};
} // namespace kestrune
