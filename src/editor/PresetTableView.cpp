/*
 * Shows the preset records found beneath a folder node as table rows, narrowed by a category
 * filter. setTree gathers records recursively into allRows, and updateRows derives visibleRows
 * from the filter fields. Every rebuild ends by reselecting the highlighted preset's row by path,
 * because row indices change when the rows do. Clicks and the up and down keys hand a row's record
 * to onRowClicked and then restore the highlight, so the selection follows the loaded preset
 * rather than the pointer. A right-click offers to reveal the preset's folder and reports a
 * failure as a toast.
 */
#include "editor/PresetTableView.h"

#include "lookandfeel/VexaLibLookAndFeel.h"

namespace kestrune
{
namespace
{
enum ColumnIds
{
    nameColumn = 2,
    authorColumn = 3,
    categoriesColumn = 4,
    descriptionColumn = 5
};

} // namespace

PresetTableView::PresetTableView()
{
    // The table calls back into this object for row counts and painting, so the destructor unsets
    // the model before any part of this object goes away.
    table.setModel(this);
    addAndMakeVisible(table);

    constexpr int columnFlags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable |
                                juce::TableHeaderComponent::draggable |
                                juce::TableHeaderComponent::appearsOnColumnMenu;
    auto& header = table.getHeader();
    // Arguments are title, ID, initial width, minimum width, -1 for no maximum, and flags: Name
    // starts at 150 pixels, the others at 100, and none can be dragged below 100.
    header.addColumn("Name", nameColumn, 150, 100, -1, columnFlags);
    header.addColumn("Author", authorColumn, 100, 100, -1, columnFlags);
    header.addColumn("Categories", categoriesColumn, 100, 100, -1, columnFlags);
    header.addColumn("Description", descriptionColumn, 100, 100, -1, columnFlags);

    // The list box never takes focus, so its own arrow-key selection does not run; up and down are
    // handled in keyPressed, which loads the neighbouring preset instead of only moving the
    // selection.
    table.setWantsKeyboardFocus(false);
}

PresetTableView::~PresetTableView()
{
    table.setModel(nullptr);
}

void PresetTableView::setTree(const juce::ValueTree& folder)
{
    // clearQuick keeps the allocated storage for the refill that follows.
    allRows.clearQuick();
    addRows(folder);
    updateRows();
}

void PresetTableView::addRows(const juce::ValueTree& folder)
{
    for (const auto& child : folder)
    {
        // A "preset" node becomes a record, and any other child is searched as a folder, so rows
        // come out in depth-first tree order.
        if (child.hasType("preset"))
            allRows.add(PresetManager::makePresetInfo(child));
        else
            addRows(child);
    }
}

void PresetTableView::updateRows()
{
    if (categoryFilters.isEmpty())
    {
        visibleRows = allRows;
    }
    else
    {
        visibleRows.clearQuick();
        const int n = categoryFilters.size();
        for (const auto& record : allRows)
        {
            // missing ends up holding the filters this record lacks (exact, case-sensitive
            // matches). With n = 2 filters {Bass, Lead} and categories {Lead}, o = 1: match-all
            // keeps it only when hiding matches, and match-any keeps it only when showing matches.
            auto missing = categoryFilters;
            for (const auto& category : record.categories)
                missing.removeString(category);
            const int o = missing.size();

            const bool keep = matchAll ? (showMatches ? o == 0 : o > 0) : (showMatches ? o < n : o == n);
            if (keep)
                visibleRows.add(record);
        }
    }

    // updateContent makes the table ask getNumRows again; the highlight is then found again,
    // because its row index may have moved.
    table.updateContent();
    table.repaint();
    restoreHighlight();
}

void PresetTableView::highlightPreset(const juce::String& path)
{
    highlightedPath = path;
    restoreHighlight();
}

void PresetTableView::restoreHighlight()
{
    for (int row = 0; row < visibleRows.size(); ++row)
    {
        if (visibleRows.getReference(row).path == highlightedPath)
        {
            // Passing false scrolls the row into view, and true deselects every other row.
            table.selectRow(row, false, true);
            return;
        }
    }

    // No visible row has the highlighted path (filtered out, or never listed), so nothing stays
    // selected.
    if (table.getNumSelectedRows() > 0)
        table.deselectAllRows();
}

int PresetTableView::getNumRows()
{
    // Reports one row even when none are visible, so that row 0 exists to paint "No presets
    // found"; paintCell and cellClicked therefore check visibleRows before indexing.
    return juce::jmax(1, visibleRows.size());
}

void PresetTableView::paintRowBackground(juce::Graphics& g, int, int width, int height, bool selected)
{
    if (visibleRows.isEmpty())
    {
        g.setFont(vexa::VexaLibLookAndFeel::themeFontFor(*this, 10.0f));
        g.setColour(findColour(vexa::VexaLibLookAndFeel::textColourId));
        g.drawFittedText("No presets found", 0, 0, width, height, juce::Justification::centred, 1);
    }
    else if (selected)
    {
        g.fillAll(findColour(vexa::VexaLibLookAndFeel::themePrimaryColourId));
    }
}

void PresetTableView::paintCell(juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    if (visibleRows.isEmpty() || !juce::isPositiveAndBelow(row, visibleRows.size()))
        return;

    const auto& record = visibleRows.getReference(row);
    juce::String text;
    switch (columnId)
    {
    case nameColumn:
        text = record.name;
        break;
    case authorColumn:
        text = record.author;
        break;
    case categoriesColumn:
        text = record.categories.joinIntoString(", ");
        break;
    case descriptionColumn:
        text = record.description;
        break;
    default:
        break;
    }

    g.setColour(findColour(vexa::VexaLibLookAndFeel::highlightedTextColourId));
    g.setFont(vexa::VexaLibLookAndFeel::themeFontFor(*this, 10.0f));
    // The text is inset 4 pixels from the left, and ellipsised when it is too wide for the column.
    g.drawText(text, 4, 0, width - 4, height, juce::Justification::centredLeft, true);
}

void PresetTableView::cellClicked(int row, int, const juce::MouseEvent& event)
{
    if (visibleRows.isEmpty() || !juce::isPositiveAndBelow(row, visibleRows.size()))
        return;

    // A popup-menu click, such as a right-click, only opens the menu and loads nothing.
    if (event.mods.isPopupMenu())
        createRowMenu(row).showMenuAsync(juce::PopupMenu::Options().withParentComponent(this));
    else
        onRowClicked(visibleRows[row]); // a copy: the callback may change the rows

    // The list box selected the clicked row itself; the highlight belongs to the current preset.
    restoreHighlight();
}

juce::PopupMenu PresetTableView::createRowMenu(int row)
{
    juce::PopupMenu menu;
    // The menu runs its action from the message queue, possibly after the table has gone.
    menu.addItem("Reveal location",
                 [safeThis = juce::Component::SafePointer<PresetTableView>(this), row]
                 {
                     if (safeThis == nullptr)
                         return;
                     // The index is checked against the rows as they are when the item is chosen,
                     // since they may have been rebuilt while the menu was open.
                     const auto path = juce::isPositiveAndBelow(row, safeThis->visibleRows.size())
                                           ? safeThis->visibleRows.getReference(row).path
                                           : juce::String();
                     if (path.isEmpty())
                         return;
                     const juce::File preset(path);
                     safeThis->launcher.revealInFolder(
                         preset,
                         [toasts = safeThis->toastManager,
                          folder = preset.getParentDirectory().getFullPathName()](bool opened)
                         {
                             if (!opened && toasts != nullptr)
                                 toasts->showError(folderUnopenedText + folder);
                         });
                 });
    return menu;
}

bool PresetTableView::keyPressed(const juce::KeyPress& key)
{
    if (table.getNumSelectedRows() == 0 || visibleRows.isEmpty())
        return false;

    // Single selection: row 0 of the selection is the only selected row.
    const int s = table.getSelectedRow(0);
    if (key == juce::KeyPress::upKey)
    {
        if (s <= 0)
            return false;
        // The callback may move the highlight through highlightPreset; restoring afterwards puts
        // the selection back on the current preset if nothing loaded.
        onRowClicked(visibleRows[s - 1]);
        restoreHighlight();
        return true;
    }
    if (key == juce::KeyPress::downKey)
    {
        // visibleRows is non-empty here, so getNumRows equals its size: with 5 rows, s = 4 is the
        // last row and the key is left unhandled.
        if (s >= getNumRows() - 1)
            return false;
        onRowClicked(visibleRows[s + 1]);
        restoreHighlight();
        return true;
    }
    return false;
}

void PresetTableView::resized()
{
    const int w = getWidth();
    table.setBounds(0, 0, w, getHeight());

    auto& header = table.getHeader();
    // At 400 pixels or more the description takes whatever width is left: at w = 600 with columns
    // of 150, 100 and 100 it gets 250. Narrower tables shrink Name and Author and hide the
    // description.
    if (w >= 400)
    {
        header.setColumnWidth(descriptionColumn,
                              w - (header.getColumnWidth(nameColumn) + header.getColumnWidth(authorColumn) +
                                   header.getColumnWidth(categoriesColumn)));
    }
    else
    {
        header.setColumnWidth(nameColumn, 140);
        header.setColumnWidth(authorColumn, 70);
        header.setColumnVisible(descriptionColumn, false);
    }
}
} // namespace kestrune
