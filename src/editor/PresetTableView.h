#pragma once

#include "components/Toast.h"
#include "presets/PresetManager.h"
#include "services/DesktopLauncher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kestrune
{
/** The browser's preset table: every preset below the chosen folder that passes the category
    filter. Rows are records copied when the folder is set, so a row names its preset by path. */
class PresetTableView : public juce::Component, public juce::TableListBoxModel
{
public:
    PresetTableView();
    ~PresetTableView() override;

    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;

    int getNumRows() override;
    void paintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected) override;
    void paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool selected) override;
    void cellClicked(int row, int columnId, const juce::MouseEvent& event) override;

    /** Lists every preset below the folder node, in tree order, then applies the filter. */
    void setTree(const juce::ValueTree& folder);
    /** Recomputes `visibleRows` from `allRows` and the filter. */
    void updateRows();

    /** Highlights the first visible row of the preset with this path (the built-in preset has none),
        or no row. Kept, so that a click that loads nothing does not leave its row highlighted. */
    void highlightPreset(const juce::String& path);

    /** The right-click menu of a row; its action reads the row when it is chosen. */
    juce::PopupMenu createRowMenu(int row);
    /** The error toast when a preset's folder cannot be opened, before the folder's path. */
    static constexpr const char* folderUnopenedText = "Unable to open the preset's folder: ";

    /** Called with the record of a chosen row (click, up and down keys). */
    std::function<void(const PresetManager::PresetInfo&)> onRowClicked =
        [](const PresetManager::PresetInfo&) {};

    juce::TableListBox table;
    juce::Array<PresetManager::PresetInfo> allRows;
    juce::Array<PresetManager::PresetInfo> visibleRows;
    juce::StringArray categoryFilters;
    bool showMatches = true;
    bool matchAll = true;
    /** Where the row menu reports what it could not do (the processor's overlay, which outlives the
        table); none: nothing is shown. */
    vexa::ToastManager* toastManager = nullptr;
    DesktopLauncher launcher;

private:
    void addRows(const juce::ValueTree& folder);
    void restoreHighlight();

    juce::String highlightedPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetTableView)
};
} // namespace kestrune
