#pragma once

#include "editor/PresetBrowser.h"
#include "editor/SavePresetModal.h"
#include "editor/SettingsModal.h"
#include "editor/TopBar.h"

#include "components/TooltipPanel.h"
#include "lookandfeel/ThemeSelector.h"
#include "plugin/KestruneProcessor.h"

#include <memory>

namespace kestrune
{
/** The maker's editor base: the top bar, the tooltip strip, the preset browser, the settings and
    save-preset dialogs and the processor's toasts around a product's own content, the look and feel
    and the GUI scale (the settings file's "scale" times the host's display scale). A derived editor
    adds its content after this constructor and lays it out in updateContent.

    The top bar and the browser show the preset manager's current preset. Loads and saves tell them
    through the manager's listeners; a state restore sets the current preset without a word, but
    replaces the parameter state's tree first, so the tree's redirection asks for a refresh that runs
    once the restore is done.
    Thread contract: message thread only (a host restores its state on its UI thread, the message
    thread while an editor is open); the refresh is posted, so it runs on the message thread. */
class KestruneEditor : public juce::AudioProcessorEditor,
                       public juce::ChangeListener,
                       public PresetManager::Listener,
                       public juce::ValueTree::Listener,
                       private juce::AsyncUpdater
{
public:
    KestruneEditor(KestruneProcessor& processor, vexa::Theme theme);
    ~KestruneEditor() override;

    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    /** A positive scale is the host's display scale and is remembered; anything else (zero, negative,
        not a number) re-applies the settings file's scale with the remembered one. */
    void setScaleFactor(float newScale) override;

    virtual void handleChangeMessage(juce::ChangeBroadcaster* source);
    virtual void updateContent() = 0;
    virtual void paintContent(juce::Graphics& g);
    virtual void stateRedirected(juce::ValueTree& tree);
    void valueTreeRedirected(juce::ValueTree& tree) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void presetSaved(PresetManager::PresetInfo preset) override;
    void presetLoaded(PresetManager::PresetInfo preset) override;

    /** Brings the top bar's preset controls in step with the preset manager. */
    void updateTopBar();

    /** The menu of one folder node of the preset tree: presets as items (id = preset index + 1),
        sub-folders as sub-menus. An invalid node gives an empty menu. */
    static juce::PopupMenu createPresetMenu(const juce::ValueTree& folder);

    /** The scale factor last applied: the stored scale times the host scale. */
    float getAppliedScale() const noexcept { return appliedScale; }

    vexa::ToastManager* toastManager;
    KestruneProcessor& ownerProcessor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    std::shared_ptr<vexa::ThemeSelector> themeSelector;
    SavePresetModal savePresetModal;
    SettingsModal settingsModal;
    TopBar topBar;
    float hostScale = 1.0f;
    vexa::TooltipPanel tooltipPanel;
    PresetBrowser presetBrowser;

private:
    void rereadSettings();
    void applyScale();
    /** Brings the top bar and the browser's highlight and details in step with the current preset. */
    void showCurrentPreset();
    /** Loads a preset chosen in the top bar; a failed load leaves the bar on the current preset. */
    void loadFromTopBar(int index);
    void handleAsyncUpdate() override;

    float appliedScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KestruneEditor)
};
} // namespace kestrune
