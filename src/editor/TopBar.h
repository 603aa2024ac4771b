#pragma once

#include "components/IconButton.h"
#include "components/Panel.h"
#include "components/Toast.h"
#include "services/DesktopLauncher.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

namespace kestrune
{
/** The header strip: the product name, a centred row of preset and utility buttons, and bypass near
    the right edge. The bar knows no presets or dialogs: each control calls a callback the editor
    assigns; only the bypass button is bound to a parameter ("enable").

    Thread contract: message thread only. */
class TopBar : public vexa::Panel
{
public:
    explicit TopBar(juce::AudioProcessorValueTreeState& state);
    ~TopBar() override;

    void lookAndFeelChanged() override;
    void resizeContent() override;

    /** Opens the installed manual with the desktop's handler. When it is missing, or the handler fails,
        an error toast on `toasts` saying which, and then the maker's download page in the browser. The
        handler's outcome arrives later; `toasts` must outlive this bar (the processor's overlay does). */
    void openManual(vexa::ToastManager& toasts);

    /** Where the manual is installed, and the page the fallback opens. */
    static juce::File manualFile();
    static juce::URL manualDownloadPage();

    static constexpr const char* manualMissingText =
        "Sorry, we can't find the manual installed. Taking you to the Kestrune website.";
    static constexpr const char* manualUnopenedText =
        "Sorry, no program could open the manual. Taking you to the Kestrune website.";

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
    vexa::IconButton manualButton;
    vexa::IconButton settingsButton;
    vexa::params::IconButton bypassButton;
    juce::Label pluginNameLabel;

private:
    void openDownloadPageInstead(vexa::ToastManager& toasts, const char* reason);

    // Last, so it goes first: the outcomes of launches still running capture this bar.
    DesktopLauncher launcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TopBar)
};
} // namespace kestrune
