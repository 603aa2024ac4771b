/*
 * Builds the shared editor frame around a derived editor's content. It wires the top bar's
 * callbacks to the processor's preset manager, stacks the dialogs, the browser and the toasts
 * above the content, and keeps the GUI scale as the stored scale times the host's. The manager's
 * saved and loaded notifications update the top bar directly. A redirect of the parameter state's
 * tree posts an async refresh that showCurrentPreset carries out, and presetLoaded cancels it
 * because a load already reports itself. Settings-file changes reload the file and re-apply the
 * scale; theme messages are caught so they never reach handleChangeMessage.
 */
#include "editor/KestruneEditor.h"

#include <cmath>

namespace kestrune
{
KestruneEditor::KestruneEditor(KestruneProcessor& owner, vexa::Theme)
    : juce::AudioProcessorEditor(owner), toastManager(&owner.toastManager), ownerProcessor(owner),
      valueTreeState(owner.valueTreeState), themeSelector(vexa::ThemeSelector::getSharedInstance()),
      savePresetModal(&owner.presetManager, &owner.settingsFile),
      settingsModal(&owner.settingsFile, &owner.toastManager), topBar(owner.valueTreeState),
      presetBrowser(&owner.presetManager)
{
    // Makes the theme selector's classic look and feel the desktop-wide default for every
    // component that has none set of its own.
    juce::Desktop::getInstance().setDefaultLookAndFeel(&themeSelector->classic);

    // The settings are reloaded first because applyScale reads the stored scale from them.
    rereadSettings();
    applyScale();

    // The destructor removes each of these three listeners, and the theme selector's, before the
    // members they call into go away.
    ownerProcessor.settingsFile.addChangeListener(this);
    ownerProcessor.presetManager.listeners.add(this);
    valueTreeState.state.addListener(this);

    addAndMakeVisible(topBar);
    updateTopBar();

    // The lambdas capture this, but they are held by topBar, a member, so they cannot outlive the
    // editor.
    topBar.manualButtonClicked = [this] { topBar.openManual(*toastManager); };
    topBar.settingsButtonClicked = [this] { settingsModal.setVisible(true); };
    // Previous and next step the current index by one; whatever loadPreset does with that index, a
    // false result redraws the bar from the current preset.
    topBar.previousPresetButtonClicked = [this]
    { loadFromTopBar(ownerProcessor.presetManager.currentPreset.index - 1); };
    topBar.nextPresetButtonClicked = [this]
    { loadFromTopBar(ownerProcessor.presetManager.currentPreset.index + 1); };
    topBar.presetBrowserButtonClicked = [this]
    {
        // The bar is refreshed after the toggle so its browser button's toggle state matches the
        // new visibility.
        presetBrowser.setVisible(!presetBrowser.isVisible());
        updateTopBar();
    };
    topBar.savePresetButtonClicked = [this] { savePresetModal.setVisible(true); };
    topBar.presetSelected = [this](int index) { loadFromTopBar(index); };

    addAndMakeVisible(tooltipPanel);
    // The toast overlay starts hidden and is owned by the processor, so only a pointer is held
    // here.
    addChildComponent(toastManager);

    // The dialogs and the browser stay above the derived editor's content, added later.
    addChildComponent(savePresetModal);
    savePresetModal.setAlwaysOnTop(true);
    // A press outside the save dialog sounds the alert instead of hiding the dialog, as
    // ModalWindow::mouseDown handles it.
    savePresetModal.closeOnOutsideClick = false;
    savePresetModal.onSave = [this](PresetManager::PresetSaveRequest request)
    { ownerProcessor.presetManager.savePreset(request); };

    addChildComponent(settingsModal);
    settingsModal.setAlwaysOnTop(true);

    addChildComponent(presetBrowser);
    presetBrowser.setAlwaysOnTop(true);

    // Registered last; changeListenerCallback swallows these messages so that theme changes never
    // reach handleChangeMessage.
    themeSelector->addChangeListener(this);
}

KestruneEditor::~KestruneEditor()
{
    // Drops any refresh still posted, so it cannot reach showCurrentPreset once teardown has
    // begun.
    cancelPendingUpdate();
    ownerProcessor.settingsFile.removeChangeListener(this);
    ownerProcessor.presetManager.listeners.remove(this);
    valueTreeState.state.removeListener(this);
    themeSelector->removeChangeListener(this);
    // The overlay belongs to the processor and outlives this editor.
    removeChildComponent(toastManager);
}

void KestruneEditor::paint(juce::Graphics& g)
{
    // The base background is drawn first, then the derived editor paints over it.
    g.fillAll(findColour(vexa::VexaLibLookAndFeel::backgroundColourId));
    paintContent(g);
}

bool KestruneEditor::keyPressed(const juce::KeyPress&)
{
    // Returning false lets every key press pass on to the parent component.
    return false;
}

void KestruneEditor::resized()
{
    auto* laf = dynamic_cast<vexa::VexaLibLookAndFeel*>(&getLookAndFeel());
    // When the look and feel is not the library's own, the bar falls back to 38 pixels.
    const int barHeight = laf != nullptr ? laf->topBarHeight : 38;

    // Pushes the current look and feel to every child before layout, so their sizes reflect the
    // active theme.
    sendLookAndFeelChange();

    topBar.setBounds(0, 0, getWidth(), barHeight);
    tooltipPanel.setBounds(0, getHeight() - 30, getWidth(), 30);

    // Runs after the bar and the strip have their bounds, because a derived layout reads their
    // heights.
    updateContent();

    // The three overlays each cover the whole editor; each toFront below lifts one above those
    // raised before it without taking focus.
    toastManager->setBounds(getLocalBounds());
    settingsModal.setBounds(getLocalBounds());
    savePresetModal.setBounds(getLocalBounds());

    toastManager->toFront(false);
    settingsModal.toFront(false);
    savePresetModal.toFront(false);

    // The browser fills the band between the bar and the strip, so both stay usable while it is
    // open.
    presetBrowser.setBounds(0, topBar.getHeight(), getWidth(),
                            getHeight() - tooltipPanel.getHeight() - topBar.getHeight());
}

void KestruneEditor::setScaleFactor(float newScale)
{
    // NaN fails the comparison and infinity fails isfinite, so both keep the remembered host
    // scale; changeListenerCallback passes -1 to re-apply only the stored factor.
    if (newScale > 0.0f && std::isfinite(newScale))
        hostScale = newScale;
    applyScale();
}

void KestruneEditor::rereadSettings()
{
    // The settings file's own reload: a value not yet saved here (a save that failed) stays in effect
    // rather than the file's older one.
    ownerProcessor.settingsFile.reload();
}

void KestruneEditor::applyScale()
{
    // Example: a stored scale of 1.25 and a host scale of 2.0 give 2.5.
    appliedScale = storedGuiScale(ownerProcessor.settingsFile) * hostScale;
    juce::AudioProcessorEditor::setScaleFactor(appliedScale);
}

void KestruneEditor::handleChangeMessage(juce::ChangeBroadcaster*) {}

void KestruneEditor::paintContent(juce::Graphics&) {}

void KestruneEditor::stateRedirected(juce::ValueTree&) {}

void KestruneEditor::valueTreeRedirected(juce::ValueTree& tree)
{
    // The derived editor sees the new tree before the preset display is refreshed.
    stateRedirected(tree);
    // A restore or a load replaced the state. A restore sets the current preset only after this and
    // tells no one (its removal of "preset_path" shows nothing when the state had none), so the
    // refresh runs once it has ended.
    triggerAsyncUpdate();
}

void KestruneEditor::handleAsyncUpdate()
{
    // Runs on the message thread, after the restore that triggered it has returned.
    showCurrentPreset();
}

void KestruneEditor::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source == &ownerProcessor.settingsFile)
    {
        // Reload, then re-apply the scale: -1 leaves hostScale as it was, so only the file's scale
        // changes.
        rereadSettings();
        setScaleFactor(-1.0f);
    }
    else if (source == themeSelector.get())
    {
    }
    else
    {
        // Every other broadcaster goes to the derived editor's hook.
        handleChangeMessage(source);
    }
}

void KestruneEditor::presetSaved(PresetManager::PresetInfo)
{
    // A finished save closes the dialog, and the refreshed bar lists the new preset.
    savePresetModal.setVisible(false);
    updateTopBar();
}

void KestruneEditor::presetLoaded(PresetManager::PresetInfo)
{
    // The load's own replacement of the state asked for a refresh: this is it (the browser hears of
    // the load itself).
    cancelPendingUpdate();
    updateTopBar();
}

void KestruneEditor::loadFromTopBar(int index)
{
    // The menu already shows the item chosen, whether or not it loads.
    if (!ownerProcessor.presetManager.loadPreset(index))
        updateTopBar();
}

void KestruneEditor::showCurrentPreset()
{
    cancelPendingUpdate();
    updateTopBar();
    // The details are refreshed before the highlight, and both read the manager's current preset.
    presetBrowser.updatePresetDisplay();
    presetBrowser.selectCurrentPreset();
}

void KestruneEditor::updateTopBar()
{
    const auto& manager = ownerProcessor.presetManager;
    const int index = manager.currentPreset.index;
    const int count = manager.presets.size();

    // Example: index 0 of 5 disables previous and enables next, index 4 disables next, and with a
    // single preset both are disabled.
    topBar.previousPresetButton.setEnabled(index > 0);
    topBar.nextPresetButton.setEnabled(index < count - 1);

    // The menu is rebuilt from scratch on every call from the factory and user folders; a missing
    // folder yields an empty section.
    auto menu = createPresetMenu(manager.presetTree.getChildWithName("f_factory"));
    menu.addSeparator();
    menu.addSubMenu("User", createPresetMenu(manager.presetTree.getChildWithName("f_user")), true);

    auto& combo = topBar.presetComboBox;
    *combo.getRootMenu() = menu;
    // Ids are index + 1 because a ComboBox id of 0 means no selection, so an index of -1 would
    // show no item.
    combo.setSelectedId(index + 1, juce::dontSendNotification);

    // The browser button mirrors the browser's visibility without firing its click handler.
    topBar.presetBrowserButton.setToggleState(presetBrowser.isVisible(), juce::dontSendNotification);
}

juce::PopupMenu KestruneEditor::createPresetMenu(const juce::ValueTree& folder)
{
    juce::PopupMenu menu;
    // Walks the folder's children in order and recurses into sub-folders. Example: a preset with
    // preset_index 3 becomes item 4, which matches its combo id.
    for (const auto& child : folder)
    {
        // Any child whose type is not "preset" is treated as a folder.
        if (child.hasType("preset"))
            menu.addItem((int)child.getProperty("preset_index") + 1, child.getProperty("name").toString(),
                         true, false);
        else
            menu.addSubMenu(child.getProperty("folder_name").toString(), createPresetMenu(child), true);
    }
    return menu;
}
} // namespace kestrune
