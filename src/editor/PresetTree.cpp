/*
 * Shows the folders of a preset ValueTree in a TreeView whose items are built lazily. PresetTree
 * owns the root item and one parsed folder icon that every item paints. Each PresetTreeItem wraps
 * one node, creates items for its non-preset children when it opens, drops them when it closes,
 * and reports its selection through the owner's onFolderSelected. setPresetTree installs or reuses
 * the root item, opens it and selects the first top-level folder, which fires that callback.
 */
#include "editor/PresetTree.h"

#include "lookandfeel/VexaLibLookAndFeel.h"
#include "resources/VexaBinary.h"

namespace kestrune
{
namespace
{
const juce::Identifier presetType("preset");

// Any child that is not a preset counts as a folder; this decides whether an item offers an open
// button.
bool hasFolderChild(const juce::ValueTree& node)
{
    for (const auto& child : node)
        if (!child.hasType(presetType))
            return true;
    return false;
}

/** The folder icon in white. Parsing it takes far longer than drawing it: the tree keeps one. */
std::unique_ptr<juce::Drawable> makeFolderIcon()
{
    auto icon =
        juce::Drawable::createFromImageData(VexaBinary::folder_svg, (size_t)VexaBinary::folder_svgSize);
    // Pure black in the SVG is turned white; a failed parse gives null, and painting then draws no
    // icon.
    if (icon != nullptr)
        icon->replaceColour(juce::Colour(0xFF000000), juce::Colour(0xFFFFFFFF));
    return icon;
}
} // namespace

PresetTreeItem::PresetTreeItem(juce::ValueTree folderNode, PresetTree* ownerTree)
    : node(std::move(folderNode)), owner(ownerTree), hasSubFolders(hasFolderChild(node))
{
    const auto type = node.getType().toString();
    // A node of type "f_factory" starts open; any "f_"-prefixed node takes its tooltip from its
    // description property.
    if (type == "f_factory")
        setOpenness(Openness::opennessOpen);
    if (type.startsWith("f_"))
        tooltip = node.getProperty("description").toString();
}

PresetTreeItem::~PresetTreeItem() = default;

bool PresetTreeItem::mightContainSubItems()
{
    return hasSubFolders;
}

void PresetTreeItem::itemOpennessChanged(bool isNowOpen)
{
    // Opening builds the child items and closing frees them, so only open branches hold items.
    if (isNowOpen)
        refreshSubItems();
    else
        clearSubItems();
}

void PresetTreeItem::refreshSubItems()
{
    hasSubFolders = hasFolderChild(node);
    // Old items are cleared first, so that repeated refreshes never duplicate children.
    clearSubItems();
    for (const auto& child : node)
        if (!child.hasType(presetType))
            addSubItem(new PresetTreeItem(child, owner));
}

int PresetTreeItem::getItemHeight() const
{
    return 20;
}

void PresetTreeItem::paintItem(juce::Graphics& g, int width, int height)
{
    std::unique_ptr<juce::Drawable> iconWithoutTree;
    // An item without an owner parses its own icon on every paint, for want of the shared one.
    const juce::Drawable* icon =
        owner != nullptr ? owner->folderIcon.get() : (iconWithoutTree = makeFolderIcon()).get();

    // A node's folder_name is preferred, and its name is the fallback.
    auto text = node.getProperty("folder_name").toString();
    if (text.isEmpty())
        text = node.getProperty("name").toString();

    if (owner != nullptr)
    {
        g.setColour(owner->findColour(vexa::VexaLibLookAndFeel::highlightedTextColourId));
        g.setFont(vexa::VexaLibLookAndFeel::themeFontFor(*owner, 10.0f));
    }
    // The text starts past a square as wide as the row plus 4 pixels, which is the icon's space.
    g.drawText(text, height + 4, 0, width - height - 4, height, juce::Justification::centredLeft, true);

    if (icon != nullptr)
    {
        // The icon is inset 5 pixels: a 20-pixel row gives a 10 by 10 icon at (5, 5); rows under
        // 10 pixels tall give a zero size.
        const int side = juce::jmax(0, height - 10);
        icon->drawWithin(g, juce::Rectangle<float>(5.0f, 5.0f, (float)side, (float)side),
                         juce::RectanglePlacement::centred, 1.0f);
    }
}

void PresetTreeItem::itemSelectionChanged(bool isNowSelected)
{
    // Only becoming selected is reported, not deselection.
    if (isNowSelected && owner != nullptr && owner->onFolderSelected)
        owner->onFolderSelected(node);
}

juce::String PresetTreeItem::getTooltip()
{
    return tooltip;
}

PresetTree::PresetTree() : folderIcon(makeFolderIcon())
{
    addAndMakeVisible(treeView);
    treeView.setDefaultOpenness(false);
    treeView.setMultiSelectEnabled(false);
    treeView.setRootItemVisible(false);
    setWantsKeyboardFocus(false);
    treeView.setWantsKeyboardFocus(false);
}

PresetTree::~PresetTree()
{
    // The view releases the root before the item is deleted, so it never holds a dangling item.
    treeView.setRootItem(nullptr);
    rootItem.reset();
}

void PresetTree::resized()
{
    treeView.setBounds(0, 0, getWidth(), getHeight());
}

void PresetTree::setPresetTree(const juce::ValueTree& presetTree)
{
    rootNode = presetTree;
    if (rootItem != nullptr)
    {
        // A reused root item is pointed at the new tree and its children are rebuilt from it.
        rootItem->node = rootNode;
        rootItem->refreshSubItems();
    }
    else
    {
        rootItem = std::make_unique<PresetTreeItem>(rootNode, this);
    }

    treeView.setRootItem(rootItem.get());
    // Opening fires itemOpennessChanged, which builds the children; if the root was already open
    // nothing fires, hence the check below.
    rootItem->setOpenness(juce::TreeViewItem::Openness::opennessOpen);
    if (rootItem->getNumSubItems() == 0)
        rootItem->refreshSubItems(); // the view may have opened the root already
    if (rootItem->getNumSubItems() > 0)
        rootItem->getSubItem(0)->setSelected(true, true);
    // Open buttons appear only if one of the first two top-level folders has sub-folders; with
    // fewer than two, the setting is left unchanged.
    if (rootItem->getNumSubItems() > 1)
        treeView.setOpenCloseButtonsVisible(rootItem->getSubItem(0)->mightContainSubItems() ||
                                            rootItem->getSubItem(1)->mightContainSubItems());
}
} // namespace kestrune
