/*
 * Lays out the save dialog and runs each save. Showing the dialog makes sure the user preset
 * folder exists, hiding it again on failure, and then refills the fields from the current preset
 * and the stored author. Save looks up the file that the name would take: a new name saves at
 * once, while an existing one opens an asynchronous question whose OK saves with overwrite
 * allowed. During the hand-over to onSave, the manager's confirmOverwrite is replaced by the
 * answer already given, so the manager never asks a second time.
 */
#include "editor/SavePresetModal.h"

#include "components/Toast.h"

namespace kestrune
{
namespace
{
// Names and authors accept letters, digits, spaces, parentheses and underscores; categories accept
// only letters and the comma that separates them.
const juce::String nameCharacters = "QWERTYUIOPASDFGHJKLZXCVBNM qwertyuiopasdfghjklzxcvbnm1234567890()_";
const juce::String categoryCharacters = "QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm,";
} // namespace

SavePresetModal::SavePresetModal(PresetManager* manager, SettingsFile* settingsFile)
    : presetManager(manager), settings(settingsFile)
{
    setOpaque(false);

    addAndMakeVisible(saveButton);
    saveButton.setButtonText("Save");
    addAndMakeVisible(cancelButton);
    cancelButton.setButtonText("Cancel");
    saveButton.addListener(this);
    cancelButton.addListener(this);

    nameEditor.setMultiLine(false);
    nameEditor.clear();
    // A name is limited to 40 characters, and categories and author to 100 each.
    nameEditor.setInputRestrictions(40, nameCharacters);
    addAndMakeVisible(nameEditor);

    descriptionEditor.setMultiLine(true);
    descriptionEditor.clear();
    // Any character, but not more than a preset file can carry and still be listed.
    descriptionEditor.setInputRestrictions(PresetManager::maxDescriptionLength);
    descriptionEditor.onTextChange = [this] { showDescriptionLength(); };
    addAndMakeVisible(descriptionEditor);

    categoriesEditor.setMultiLine(false);
    categoriesEditor.clear();
    categoriesEditor.setInputRestrictions(100, categoryCharacters);
    addAndMakeVisible(categoriesEditor);

    authorEditor.setMultiLine(false);
    authorEditor.clear();
    authorEditor.setInputRestrictions(100, nameCharacters);
    addAndMakeVisible(authorEditor);

    for (auto [label, text] : {std::pair<vexa::Label*, const char*>{&nameLabel, "Name"},
                               {&categoriesLabel, "Categories"},
                               {&descriptionLabel, "Description"},
                               {&authorLabel, "Author"}})
    {
        addAndMakeVisible(*label);
        label->setText(text, juce::dontSendNotification);
    }
    addAndMakeVisible(descriptionLengthLabel);
    descriptionLengthLabel.setJustificationType(juce::Justification::centredRight);
    // Sets the count label to its starting value, "0 / " and the limit.
    showDescriptionLength();

    title = "Save Preset";
    content.setName(title);
}

SavePresetModal::~SavePresetModal()
{
    // An open question goes with the dialog; its answer, arriving later, finds no dialog and does nothing.
    if (auto* box = question.getComponent())
        box->exitModalState(0);

    saveButton.removeListener(this);
    cancelButton.removeListener(this);
    saveButton.setLookAndFeel(nullptr);
    cancelButton.setLookAndFeel(nullptr);
}

bool SavePresetModal::makeUserFolder()
{
    const juce::File folder(presetManager->userPresetFolder);

    // An existing folder that cannot be written to is reported but still counts as present, so the
    // dialog stays open.
    if (folder.exists() && !folder.hasWriteAccess())
        presetManager->showError("Unable to write to user preset folder: " + folder.getFullPathName());

    if (folder.exists())
        return true;

    juce::Logger::writeToLog("Creating user preset folder: " + folder.getFullPathName());
    const auto created = folder.createDirectory();
    if (created.wasOk())
        return true;

    // After a failed create, the parent and the grandparent are checked for write access, each
    // problem reported separately; false makes visibilityChanged hide the dialog.
    presetManager->showError("Unable to create user preset folder: " + created.getErrorMessage());

    const auto productFolder = folder.getParentDirectory().getParentDirectory();
    if (!productFolder.hasWriteAccess())
        presetManager->showError("No permission to write to top-level presets folder: " +
                                 productFolder.getFullPathName());

    const auto presetsFolder = folder.getParentDirectory();
    if (presetsFolder.exists() && !presetsFolder.hasWriteAccess())
        presetManager->showError("No permission to write to exisitng Kestrune preset folder: " +
                                 presetsFolder.getFullPathName());

    return false;
}

void SavePresetModal::fillFields()
{
    // The author comes from the settings key preset_author_name, or stays empty when there are no
    // settings.
    const auto author = settings != nullptr ? settings->getValue("preset_author_name") : juce::String();

    nameEditor.clear();
    categoriesEditor.clear();
    descriptionEditor.clear();
    authorEditor.setText(author, false);

    const auto current = presetManager->currentPreset;
    // For the built-in "Initial Patch", name, categories and description stay empty; only the
    // author is filled. Categories are joined with a bare comma, the only separator the categories
    // editor accepts.
    if (current.name != "Initial Patch")
    {
        nameEditor.setText(current.name, true);
        categoriesEditor.setText(current.categories.joinIntoString(","), true);
        descriptionEditor.setText(current.description, true);
    }
    // The count is refreshed to match whatever the description now holds.
    showDescriptionLength();
}

void SavePresetModal::showDescriptionLength()
{
    descriptionLengthLabel.setText(juce::String(descriptionEditor.getTotalNumChars()) + " / " +
                                       juce::String(PresetManager::maxDescriptionLength),
                                   juce::dontSendNotification);
}

void SavePresetModal::visibilityChanged()
{
    // This also runs on hiding; only a showing does the work, and without a manager both the
    // folder check and the refill are skipped.
    if (!isVisible() || presetManager == nullptr)
        return;

    if (!makeUserFolder())
    {
        // Hiding re-enters visibilityChanged, which returns at once because the dialog is no
        // longer visible.
        setVisible(false);
        return;
    }

    fillFields();
    saveButton.toFront(false);
    cancelButton.toFront(false);
}

void SavePresetModal::resized()
{
    const int p = margin;
    // The box holds the header, two margins and 180 pixels of fields; the rows below sit at fixed
    // offsets from 50 to 210.
    const auto box = placeBox(headerHeight + 2 * p + 180);
    const int x = box.getX() + p;
    const int y = box.getY() + p;
    const int w = juce::jmax(0, box.getWidth() - 2 * p);
    nameLabel.setBounds(x, y + 50, w, 20);
    nameEditor.setBounds(x, y + 70, w, 20);
    descriptionLabel.setBounds(x, y + 100, w, 20);
    descriptionLengthLabel.setBounds(x + w - 100, y + 100, 100, 20);
    descriptionEditor.setBounds(x, y + 120, w, 20);
    categoriesLabel.setBounds(x, y + 150, 160, 20);
    categoriesEditor.setBounds(x, y + 170, 160, 20);
    authorLabel.setBounds(x + 180, y + 150, 160, 20);
    authorEditor.setBounds(x + 180, y + 170, 160, 20);
    cancelButton.setBounds(x, y + 210, 150, 20);
    saveButton.setBounds(x + w - 150, y + 210, 150, 20);
}

void SavePresetModal::buttonClicked(juce::Button* button)
{
    if (button == &cancelButton)
    {
        setVisible(false);
        return;
    }

    // While the question is open, further Save clicks are ignored, so only one question can be
    // pending.
    if (button != &saveButton || question != nullptr)
        return;

    // The request is taken from the fields at click time, so edits made while the question is open
    // do not change what is saved.
    const PresetManager::PresetSaveRequest request{nameEditor.getText(), authorEditor.getText(),
                                                   descriptionEditor.getText(), categoriesEditor.getText()};

    const auto target =
        presetManager != nullptr ? presetManager->userPresetFileFor(request.name) : juce::File();
    // With no manager the target is the default File, and the save goes ahead without asking.
    if (target == juce::File() || !target.exists())
    {
        save(request, false);
        return;
    }

    // Asked without a modal loop, so the host may close the editor meanwhile: the answer then finds
    // no dialog and nothing happens.
    const auto options = juce::MessageBoxOptions()
                             .withIconType(juce::MessageBoxIconType::QuestionIcon)
                             .withTitle(PresetManager::overwriteQuestionTitle)
                             .withMessage(PresetManager::overwriteQuestionMessage)
                             .withButton("OK")
                             .withButton("Cancel")
                             .withAssociatedComponent(this);

    juce::Component::SafePointer<SavePresetModal> dialog(this);
    juce::AlertWindow::showAsync(options,
                                 [dialog, request](int answer)
                                 {
                                     // The result 1 comes from the first button, OK; Cancel or
                                     // dismissing the box saves nothing.
                                     if (dialog != nullptr && answer == 1)
                                         dialog->save(request, true);
                                 });
    // showAsync has just made the box modal, so this picks it up; the SafePointer goes null when
    // the box closes, which lets Save work again.
    question = juce::Component::getCurrentlyModalComponent();
}

void SavePresetModal::save(const PresetManager::PresetSaveRequest& request, bool overwrite)
{
    if (!onSave)
        return;

    if (presetManager == nullptr)
    {
        onSave(request);
        return;
    }

    // The user has answered already (or there was nothing to ask): the manager must not ask again,
    // and a file that appeared since is not overwritten unasked.
    const juce::ScopedValueSetter<std::function<bool()>> answered(presetManager->confirmOverwrite,
                                                                  [overwrite] { return overwrite; });
    onSave(request);
}
} // namespace kestrune
