#pragma once

#include "components/Label.h"
#include "editor/CategoryFilter.h"
#include "editor/PresetTableView.h"
#include "editor/PresetTree.h"
#include "presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kestrune
{
/** The details of the current preset in the browser's right-hand column. */
class PresetDisplay : public juce::Component
{
public:
    PresetDisplay();
    ~PresetDisplay() override;

    void paint(juce::Graphics& g) override;

    PresetManager::PresetInfo preset;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetDisplay)
};

/** The editor's preset browser: folder tree, table, details, category filter and a random choice.
    Its rows are rebuilt each time it is shown; a chosen row is found in the manager's list by its
    path, so rows kept across a save still load the preset they show.

    Thread contract: message thread only. */
class PresetBrowser : public juce::Component, public PresetManager::Listener
{
public:
    explicit PresetBrowser(PresetManager* manager);
    ~PresetBrowser() override;

    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    void presetSaved(PresetManager::PresetInfo preset) override;
    void presetLoaded(PresetManager::PresetInfo preset) override;

    void updatePresetDisplay();
    /** Highlights the current preset's row, found by its path, or no row. */
    void selectCurrentPreset();
    void updateFilter();
    /** Loads a random visible preset other than the built-in one. */
    void loadRandomPreset();
    /** Loads the listed preset that a row shows, found by its path; false when it is gone or fails. */
    bool loadPresetOfRow(const PresetManager::PresetInfo& row);

    PresetTree folderTree;
    PresetTableView presetTable;
    PresetDisplay presetDisplay;
    PresetManager* presetManager = nullptr;
    vexa::Label categoryFilterLabel;
    juce::OwnedArray<CategoryBadge> categoryBadges;
    juce::StringArray categoryFilters;
    juce::TextButton randomButton;
    FilterOptionsToggle showHideToggle{"Show", "Hide"};
    FilterOptionsToggle allAnyToggle{"All", "Any"};
    bool showMatches = true;
    bool matchAll = true;
    juce::StretchableLayoutManager layout;
    std::unique_ptr<juce::StretchableLayoutResizerBar> resizerBar;

private:
    void rebuildCategoryBadges();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBrowser)
};
} // namespace kestrune
