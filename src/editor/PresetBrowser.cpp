/*
 * Draws the current preset's details and runs the browser. The folder tree hands the table a
 * folder's rows, and a row click or the random button loads the preset through the manager by its
 * path. The manager's saved and loaded notifications refresh the details and the highlight. Each
 * time the browser is shown it resyncs the folder tree, the details, the category badges and the
 * filter from the manager. The badges and the show/hide and all/any toggles write browser fields
 * that updateFilter copies into the table before the rows are rebuilt. Methods check the manager
 * pointer for null, except rebuildCategoryBadges, which visibilityChanged reaches only after its
 * own check.
 */
#include "editor/PresetBrowser.h"

#include "lookandfeel/VexaLibLookAndFeel.h"

namespace kestrune
{
namespace
{
using LAF = vexa::VexaLibLookAndFeel;

} // namespace

PresetDisplay::PresetDisplay() = default;
PresetDisplay::~PresetDisplay() = default;

void PresetDisplay::paint(juce::Graphics& g)
{
    // A nameless preset leaves the whole area unpainted, so the browser's background shows
    // through.
    if (preset.name.isEmpty())
        return;

    g.fillAll(findColour(LAF::backgroundColourId));
    g.setFont(LAF::themeFontFor(*this, 10.0f));

    // Each line is drawn at x 10 on the given baseline, in its own colour.
    const auto line = [&g](const juce::String& text, int baseline, juce::Colour colour)
    {
        g.setColour(colour);
        g.drawSingleLineText(text, 10, baseline, juce::Justification::left);
    };
    // The baselines at 20, 35, 65, 80 and 110 group the name with the author and each heading with
    // its value.
    line(preset.name, 20, findColour(LAF::themePrimaryColourId));
    line("by " + preset.author, 35, findColour(LAF::highlightedTextColourId));
    line("Categories", 65, findColour(LAF::textColourId));
    line(preset.categories.joinIntoString(", "), 80, findColour(LAF::highlightedTextColourId));
    line("Description", 110, findColour(LAF::textColourId));

    if (preset.description.isNotEmpty())
    {
        g.setColour(findColour(LAF::highlightedTextColourId));
        // Wrapped to the width minus 20, leaving 10 pixels on each side, starting at baseline 125.
        g.drawMultiLineText(preset.description, 10, 125, getWidth() - 20, juce::Justification::left, 0.0f);
    }
}

PresetBrowser::PresetBrowser(PresetManager* manager) : presetManager(manager)
{
    addAndMakeVisible(folderTree);
    addAndMakeVisible(presetTable);
    addAndMakeVisible(presetDisplay);

    // The row is matched to the manager's list by its path, so a row kept across a save still
    // loads the preset it shows.
    presetTable.onRowClicked = [this](const PresetManager::PresetInfo& row)
    {
        // A load refreshes through presetLoaded; a failed one must still put the highlight back.
        if (!loadPresetOfRow(row))
        {
            updatePresetDisplay();
            selectCurrentPreset();
        }
    };
    folderTree.onFolderSelected = [this](juce::ValueTree folder)
    {
        // The table shows the chosen folder's presets; the highlight is then reapplied, and the
        // random button is enabled only when rows remain.
        presetTable.setTree(folder);
        selectCurrentPreset();
        randomButton.setEnabled(!presetTable.visibleRows.isEmpty());
    };

    folderTree.setWantsKeyboardFocus(false);
    // Keyboard focus goes to the table, not the folder tree.
    presetTable.setWantsKeyboardFocus(true);
    // Opaque is right because paint fills every pixel, which lets JUCE skip painting what lies
    // underneath.
    setOpaque(true);

    // With a null manager the browser registers for nothing and the table gets no toast manager.
    if (presetManager != nullptr)
    {
        presetManager->listeners.add(this);
        presetTable.toastManager = presetManager->toastManager;
    }

    categoryFilterLabel.setText("Category Filter", juce::dontSendNotification);
    addAndMakeVisible(categoryFilterLabel);

    randomButton.setButtonText("Random");
    randomButton.setTooltip("Random Preset: Select a random preset from the list");
    randomButton.onClick = [this] { loadRandomPreset(); };
    addAndMakeVisible(randomButton);

    const auto addToggle =
        [this](FilterOptionsToggle& toggle, const char* firstTooltip, const char* secondTooltip, bool& state)
    {
        toggle.firstOption.setTooltip(firstTooltip);
        toggle.secondOption.setTooltip(secondTooltip);
        // The lambda captures references to member toggles and flags, which live as long as the
        // browser; firstSelected true means Show or All.
        toggle.onChange = [this, &toggle, &state]
        {
            state = toggle.firstSelected;
            updateFilter();
        };
        addAndMakeVisible(toggle);
    };
    addToggle(showHideToggle, "Show: Show any presets which match the filter",
              "Hide: Hide any presets which match the filter", showMatches);
    addToggle(allAnyToggle, "All: Presets must match all categories", "Any: Presets can match any category",
              matchAll);

    // Item 0, the folder tree, takes 200 to 400 pixels and prefers 200; item 1, the resizer, is
    // fixed at 8; item 2, the table, may take from 0 up to the whole width and prefers 95 per
    // cent.
    layout.setItemLayout(0, 200, 400, 200);
    layout.setItemLayout(1, 8, 8, 8);
    layout.setItemLayout(2, 0, -1.0, -0.95);

    // The bar drags item 1 of the layout and is vertical.
    resizerBar = std::make_unique<juce::StretchableLayoutResizerBar>(&layout, 1, true);
    addAndMakeVisible(*resizerBar);
}

PresetBrowser::~PresetBrowser()
{
    // Unregistered here so the manager cannot call back into a destroyed browser.
    if (presetManager != nullptr)
        presetManager->listeners.remove(this);
}

void PresetBrowser::updatePresetDisplay()
{
    // A copy of the current preset; the display shows it until the next refresh.
    if (presetManager != nullptr)
        presetDisplay.preset = presetManager->currentPreset;
    presetDisplay.repaint();
}

void PresetBrowser::selectCurrentPreset()
{
    // By path: rows kept across a save carry the numbers of the list before it.
    presetTable.highlightPreset(presetManager != nullptr ? presetManager->currentPreset.path
                                                         : juce::String());
}

bool PresetBrowser::loadPresetOfRow(const PresetManager::PresetInfo& row)
{
    // The path lookup comes first, then a load by the listed index; a path no longer listed gives
    // false without loading anything.
    const auto* listed = presetManager != nullptr ? presetManager->findPreset(row.path) : nullptr;
    return listed != nullptr && presetManager->loadPreset(listed->index);
}

void PresetBrowser::loadRandomPreset()
{
    // The built-in "Initial Patch" (the one record without a file) is never a random pick.
    juce::Array<PresetManager::PresetInfo> candidates;
    // Example: visible rows with paths "", a and b leave candidates a and b, and nextInt(2) picks
    // index 0 or 1.
    for (const auto& row : presetTable.visibleRows)
        if (row.path.isNotEmpty())
            candidates.add(row);

    // When only the built-in row is visible, nothing loads even though the button is enabled.
    if (candidates.isEmpty())
        return;
    // A successful load refreshes the browser through presetLoaded.
    loadPresetOfRow(candidates[juce::Random::getSystemRandom().nextInt(candidates.size())]);
}

void PresetBrowser::presetSaved(PresetManager::PresetInfo)
{
    updatePresetDisplay();
    selectCurrentPreset();
}

void PresetBrowser::presetLoaded(PresetManager::PresetInfo)
{
    updatePresetDisplay();
    selectCurrentPreset();
}

void PresetBrowser::visibilityChanged()
{
    if (!isVisible() || presetManager == nullptr)
        return;

    // The tree is handed over again on every show, so presets added since the last show appear.
    folderTree.setPresetTree(presetManager->presetTree);
    updatePresetDisplay();
    selectCurrentPreset();
    // The badges are rebuilt before updateFilter; categoryFilters survive the rebuild, and
    // updateFilter marks the new badges from them.
    rebuildCategoryBadges();
    updateFilter();
    // Called explicitly because the number of badges changes the layout.
    resized();
    presetTable.grabKeyboardFocus();
}

void PresetBrowser::rebuildCategoryBadges()
{
    juce::StringArray categories;
    // Example: presets tagged Bass, Lead and Lead, Pad give Bass, Lead, Pad; duplicates and
    // sorting ignore case, so "bass" and "Bass" collapse to one.
    for (const auto& preset : presetManager->presets)
        categories.addArray(preset.categories);
    categories.removeDuplicates(true);
    categories.sort(true);

    // Removing from the back deletes each badge, and a deleted Component also leaves its parent.
    for (int i = categoryBadges.size(); --i >= 0;)
        categoryBadges.remove(i);

    for (const auto& category : categories)
    {
        auto* badge = categoryBadges.add(new CategoryBadge(category));
        addAndMakeVisible(badge);
        badge->setTooltip("Category Filter: Show only presets with a category of '" + category +
                          "'. Multiple filters can be selected. Right click to clear filters.");
        badge->onSelect = [this](juce::String text)
        {
            // Select adds the category, deselect removes it and a right click clears every filter;
            // each one reruns updateFilter.
            categoryFilters.addIfNotAlreadyThere(text);
            updateFilter();
        };
        badge->onDeselect = [this](juce::String text)
        {
            categoryFilters.removeString(text);
            updateFilter();
        };
        badge->onRightClick = [this]
        {
            categoryFilters.clear();
            updateFilter();
        };
    }
}

void PresetBrowser::updateFilter()
{
    for (auto* badge : categoryBadges)
    {
        // The badge states are redrawn from the filter list, which keeps them in step after a
        // clear or a rebuild.
        badge->selected = categoryFilters.contains(badge->text);
        badge->repaint();
    }

    // The settings are copied into the table before updateRows, which builds the visible rows from
    // them.
    presetTable.showMatches = showMatches;
    presetTable.matchAll = matchAll;
    presetTable.categoryFilters = categoryFilters;
    presetTable.updateRows();

    // The highlight and the random button follow the rebuilt rows.
    selectCurrentPreset();
    randomButton.setEnabled(!presetTable.visibleRows.isEmpty());
}

void PresetBrowser::paint(juce::Graphics& g)
{
    g.fillAll(findColour(LAF::backgroundColourId));
    g.setColour(findColour(LAF::panelColourId));
    // 1-pixel dividers sit at the right edges of the tree and the table.
    g.fillRect(folderTree.getRight(), 0, 1, getHeight());
    g.fillRect(presetTable.getRight(), 0, 1, getHeight());
}

void PresetBrowser::resized()
{
    const int w = getWidth(), h = getHeight();
    // Below 700 pixels wide, the details column and the button shrink.
    const int detailsWidth = w < 700 ? 150 : 200;
    const int narrowButtonWidth = w < 700 ? 130 : 180;

    // The details column sits against the right edge, inset by 5.
    presetDisplay.setBounds(w - detailsWidth + 5, 5, detailsWidth - 10, juce::jmax(0, h - 10));

    const int inner = juce::jmax(0, w - 10);
    // Example: 1000 wide gives an inner width of 990 and details of 200, so the three columns
    // share 790 pixels starting at (5, 5).
    const int columnsWidth = inner - juce::jmin(detailsWidth, inner);
    juce::Component* columns[] = {&folderTree, resizerBar.get(), &presetTable};
    layout.layOutComponents(columns, 3, 5, 5, columnsWidth, juce::jmax(0, h - 10), false, true);

    // Badge widths are measured at 14 points: the ceiling of the text width plus 10.
    const juce::Font measureFont(14.0f);
    categoryFilterLabel.setVisible(!categoryBadges.isEmpty());
    // With no badges the label stays hidden and the button sits at the bottom left; the return
    // skips the badge layout.
    randomButton.setBounds(5, h - 25, narrowButtonWidth, 20);

    if (categoryBadges.isEmpty())
        return;

    const auto display = presetDisplay.getBounds();
    juce::FlexBox flex;
    flex.flexDirection = juce::FlexBox::Direction::row;
    flex.flexWrap = juce::FlexBox::Wrap::wrap;
    // The badges wrap in the details column with their lines pushed to the bottom of the area from
    // y 5 to 55 above the bottom margin.
    flex.alignContent = juce::FlexBox::AlignContent::flexEnd;
    flex.alignItems = juce::FlexBox::AlignItems::flexStart;
    flex.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    for (auto* badge : categoryBadges)
    {
        const float width = std::ceil(measureFont.getStringWidthFloat(badge->text)) + 10.0f;
        flex.items.add(juce::FlexItem(*badge)
                           .withWidth(width)
                           .withHeight(16.0f)
                           .withMinWidth(width)
                           .withMinHeight(16.0f)
                           .withMargin(juce::FlexItem::Margin(0.0f, 2.0f, 2.0f, 0.0f)));
    }
    flex.performLayout(juce::Rectangle<float>((float)display.getX(), 5.0f, (float)display.getWidth(),
                                              (float)juce::jmax(0, (h - 10) - 50)));

    // The label sits 50 pixels above the first badge, which is the top-left badge after wrapping.
    categoryFilterLabel.setBounds(display.getX(), categoryBadges.getFirst()->getY() - 50, display.getWidth(),
                                  20);

    // The same FlexBox is reused for a single unwrapped row of the two toggles, 16 high and 25
    // below the label's top, with a 20-pixel gap between them.
    flex.items.clear();
    flex.flexWrap = juce::FlexBox::Wrap::noWrap;
    flex.alignItems = juce::FlexBox::AlignItems::stretch;
    flex.items.add(
        juce::FlexItem(showHideToggle).withFlex(1.0f).withMargin(juce::FlexItem::Margin(0, 20, 0, 0)));
    flex.items.add(juce::FlexItem(allAnyToggle).withFlex(1.0f));
    const auto label = categoryFilterLabel.getBounds();
    flex.performLayout(juce::Rectangle<int>(label.getX(), label.getY() + 25, label.getWidth(), 16));

    // With badges shown, the button moves under the details column and spans its width.
    randomButton.setBounds(display.getX(), h - 25, display.getWidth(), 20);
    // Repainted so the dividers follow the new column edges.
    repaint();
}
} // namespace kestrune
