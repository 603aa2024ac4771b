#pragma once

#include "components/ComponentTestSupport.h"

#include "editor/ClipperPanel.h"
#include "editor/PresetTableView.h"
#include "editor/PresetTree.h"
#include "plugin/PluginProcessor.h"
#include "support/ProcessorReadings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace edtest
{
/** Empties the preset folders and the settings file around each test; with a factory preset the
    folder is as an installation leaves it (no "No factory presets found!" toast over the editor). */
struct FreshProductFolder
{
    explicit FreshProductFolder(bool withFactoryPreset = false);
    ~FreshProductFolder();
};

/** Runs the message loop until the condition holds or about two seconds have passed. */
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 2000)
{
    return testsupport::pumpUntil(condition, timeoutMilliseconds);
}

/** The clipper panel's children where they lie at the editor's default size (590 x 360). */
void expectClipperPanelLayout(ClipperPanel& panel);

using testsupport::parameterValue;
using testsupport::setParameterValue;

/** The uniform scale of a component's transform (0 when it is not a uniform scale). */
float transformScale(const juce::Component& component);

/** The item of the preset tree, at or below the given one, that shows the folder (null: none). */
inline juce::TreeViewItem* findFolder(juce::TreeViewItem* item, const juce::String& name)
{
    if (item == nullptr)
        return nullptr;
    if (auto* folder = dynamic_cast<kestrune::PresetTreeItem*>(item))
        if (folder->node["folder_name"].toString() == name)
            return item;
    for (int i = 0; i < item->getNumSubItems(); ++i)
        if (auto* found = findFolder(item->getSubItem(i), name))
            return found;
    return nullptr;
}

/** The centre of a tree item's own row, where a click selects it: its position spans the rows of its
    open sub-items as well. */
inline juce::Point<int> rowCentre(const juce::TreeViewItem& item)
{
    return item.getItemPosition(true).withHeight(item.getItemHeight()).getCentre();
}

/** The name of the preset on the table's highlighted row, or "-" when no row is highlighted. */
inline juce::String highlightedName(const kestrune::PresetTableView& view)
{
    const int row = view.table.getSelectedRow();
    return juce::isPositiveAndBelow(row, view.visibleRows.size()) ? view.visibleRows[row].name
                                                                  : juce::String("-");
}

/** Where the editor's pictures go (a folder under the build folder). */
juce::File imagesFolder();
} // namespace edtest
