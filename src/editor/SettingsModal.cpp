/*
 * Builds the settings dialog: the version, a GUI-scale choice and a button that reveals the log
 * file. A choice is written to the settings file and saved at once. A listener on the settings
 * file's path reloads the file when it changes, shows the stored values and rebroadcasts through
 * the settings file, so other views pick up the change. Values are shown without notification, so
 * displaying them never writes them back.
 */
#include "editor/SettingsModal.h"

#include "core/ProductInfo.h"

namespace kestrune
{
namespace
{
struct ScaleItem
{
    int id;
    const char* text;
    double scale;
};

// Each entry maps a combo-box ID to its label and scale factor; IDs start at 1 because ComboBox
// treats 0 as no selection.
constexpr ScaleItem scaleItems[] = {{1, "Tiny", 0.5}, {2, "Small", 0.75}, {3, "Normal", 1.0},
                                    {4, "Big", 1.25}, {5, "Bigger", 1.5}, {6, "Massive", 2.0}};

juce::String settingsPath(const SettingsFile* settings)
{
    return settings != nullptr ? settings->getFile().getFullPathName() : juce::String();
}
} // namespace

SettingsModal::SettingsModal(SettingsFile* settings, vexa::ToastManager* toasts)
    : settingsFileListener(settingsPath(settings))
{
    setOpaque(false);
    toastManager = toasts;
    settingsFile = settings;
    settingsFileListener.addChangeListener(this);

    title = "Settings";
    content.setName(title);

    addAndMakeVisible(versionLabel);
    versionLabel.setText(juce::String("v") + productVersion, juce::dontSendNotification);
    versionLabel.setJustificationType(juce::Justification::right);

    addAndMakeVisible(scaleComboBox);
    for (const auto& item : scaleItems)
        scaleComboBox.addItem(item.text, item.id);
    scaleComboBox.addListener(this);

    addAndMakeVisible(scaleLabel);
    scaleLabel.setText("GUI Scale", juce::dontSendNotification);
    scaleLabel.setJustificationType(juce::Justification::left);

    addAndMakeVisible(showLogFileButton);
    showLogFileButton.setButtonText("Show Log File");
    showLogFileButton.onClick = [this]
    {
        const juce::File logFile(logFilePath());
        // The launcher is a member and drops its outcomes when it goes, so capturing this is safe.
        launcher.revealInFolder(logFile,
                                [this, folder = logFile.getParentDirectory().getFullPathName()](bool opened)
                                {
                                    if (!opened && toastManager != nullptr)
                                        toastManager->showError(logFolderUnopenedText + folder);
                                });
    };

    themeNames = {"Default", "Light"};
    // Theme IDs are index + 1, so an empty name leaves a gap rather than shifting the later IDs.
    for (int i = 0; i < themeNames.size(); ++i)
        if (themeNames[i].isNotEmpty())
            themeComboBox.addItem(themeNames[i], i + 1);
    themeComboBox.addListener(this);

    // Built for a theme choice that nothing offers yet: never shown.
    themeLabel.setText("Theme", juce::dontSendNotification);
    themeLabel.setJustificationType(juce::Justification::left);

    showSettings();
}

SettingsModal::~SettingsModal()
{
    settingsFileListener.removeChangeListener(this);
    scaleComboBox.removeListener(this);
    themeComboBox.removeListener(this);
}

int SettingsModal::scaleItemFor(float scale)
{
    // An exact match is required: 1.25 gives ID 4, while 1.1 gives 0, and the combo box then shows
    // nothing.
    for (const auto& item : scaleItems)
        if (scale == (float)item.scale)
            return item.id;
    return 0;
}

double SettingsModal::scaleOfItem(int id)
{
    for (const auto& item : scaleItems)
        if (item.id == id)
            return item.scale;
    // An unknown ID, including the 0 of an empty selection, maps to the normal scale of 1.0.
    return 1.0;
}

void SettingsModal::showSettings()
{
    if (settingsFile == nullptr)
        return;

    // The scale the editors apply, not the raw text: a damaged value shows as the 1.0 in effect.
    scaleComboBox.setSelectedId(scaleItemFor(storedGuiScale(*settingsFile)), juce::dontSendNotification);
    // An unknown theme name gives an index of -1, so ID 0, and no theme is selected.
    themeComboBox.setSelectedId(themeNames.indexOf(settingsFile->getValue("theme", "Default")) + 1,
                                juce::dontSendNotification);
}

void SettingsModal::loadSettings()
{
    if (settingsFile == nullptr)
        return;

    // After reloading, the values are shown here and then broadcast from the settings file, so its
    // listeners apply them too.
    settingsFile->reload();
    showSettings();
    settingsFile->sendChangeMessage();
}

void SettingsModal::visibilityChanged()
{
    scaleComboBox.toFront(false);
}

void SettingsModal::resized()
{
    const int p = margin;
    const auto box = placeBox(headerHeight + 2 * p + 55);
    const int x = box.getX() + p;
    const int y = box.getY() + p;
    versionLabel.setBounds(x, y - 4, juce::jmax(0, box.getWidth() - 2 * p), 20);
    scaleLabel.setBounds(x, y + 50, 150, 20);
    scaleComboBox.setBounds(x + 190, y + 50, 150, 20);
    showLogFileButton.setBounds(x + 95, y + 90, 150, 20);
}

void SettingsModal::buttonClicked(juce::Button*) {}

void SettingsModal::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source == &settingsFileListener)
        loadSettings();
}

void SettingsModal::comboBoxChanged(juce::ComboBox* box)
{
    if (settingsFile == nullptr)
        return;

    if (box == &scaleComboBox)
        settingsFile->setValue("scale", scaleOfItem(scaleComboBox.getSelectedId()));

    if (box == &themeComboBox)
    {
        // The selected ID minus one is the index into themeNames, and the dialog closes after a
        // theme change.
        settingsFile->setValue("theme", themeNames[themeComboBox.getSelectedId() - 1]);
        setVisible(false);
    }

    // Saving follows every combo-box change, whichever box sent it.
    saveSettings();
}

void SettingsModal::saveSettings()
{
    // A failed save keeps the value in memory (and the settings file keeps it over a re-read), so the
    // dialog and the editors go on showing the scale in effect; the log says why it was not stored.
    if (settingsFile->saveIfNeeded())
        return;

    const auto file = settingsFile->getFile();
    const auto folder = file.getParentDirectory();
    juce::Logger::writeToLog("Unable to save the custom settings...");

    // The log first explains the file's state, then its folder's.
    if (!file.existsAsFile())
        juce::Logger::writeToLog("   ...Settings file doesn't exist");
    else if (!file.hasWriteAccess())
        juce::Logger::writeToLog("   ...Settings file has no write access");
    else
        juce::Logger::writeToLog("   ...Settings file has write access");

    const bool folderExists = folder.exists();
    const bool folderWritable = folder.hasWriteAccess();
    if (!folderExists && !folderWritable)
        juce::Logger::writeToLog(
            "   ...Parent folder doesn't exist, and cannot be created as we have no write access");
    else if (folderExists && folderWritable)
        juce::Logger::writeToLog("   ...Parent folder has write access");
    else if (folderExists)
        juce::Logger::writeToLog("   ...Parent folder has no write access");
}
} // namespace kestrune
