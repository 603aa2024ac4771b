#pragma once

#include "editor/FileListener.h"
#include "editor/ModalWindow.h"

#include "components/Label.h"
#include "components/Toast.h"
#include "services/DesktopLauncher.h"
#include "services/SettingsFile.h"

namespace kestrune
{
/** The settings dialog: the version, the GUI scale ("scale" in the settings file) and a button that
    reveals the log file. It follows the settings file on disk, so a scale chosen in another instance
    reaches this editor too. Thread contract: message thread only. */
class SettingsModal : public ModalWindow,
                      public juce::Button::Listener,
                      public juce::ChangeBroadcaster,
                      public juce::ComboBox::Listener,
                      public juce::ChangeListener
{
public:
    SettingsModal(SettingsFile* settings, vexa::ToastManager* toasts);
    ~SettingsModal() override;

    void visibilityChanged() override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void comboBoxChanged(juce::ComboBox* box) override;

    /** The error toast when the log file's folder cannot be opened, before the folder's path. */
    static constexpr const char* logFolderUnopenedText = "Unable to open the log file's folder: ";

    /** The scale item (1 to 6) showing this scale, 0 for none. */
    static int scaleItemFor(float scale);
    /** The scale of an item; 1 for any other id. */
    static double scaleOfItem(int id);

    vexa::ToastManager* toastManager = nullptr;
    SettingsFile* settingsFile = nullptr;
    vexa::Label versionLabel;
    juce::ComboBox scaleComboBox;
    vexa::Label scaleLabel;
    juce::ComboBox themeComboBox;
    vexa::Label themeLabel;
    juce::TextButton showLogFileButton;
    juce::StringArray themeNames;
    FileListener settingsFileListener;

private:
    void loadSettings();
    void showSettings();
    void saveSettings();

    DesktopLauncher launcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsModal)
};
} // namespace kestrune
