#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kestrune
{
class PresetTree;

/** One folder of the preset tree (never a preset); sub-items exist only while it is open. */
class PresetTreeItem : public juce::TreeViewItem
{
public:
    PresetTreeItem(juce::ValueTree folderNode, PresetTree* ownerTree);
    ~PresetTreeItem() override;

    bool mightContainSubItems() override;
    void itemOpennessChanged(bool isNowOpen) override;
    int getItemHeight() const override;
    void paintItem(juce::Graphics& g, int width, int height) override;
    void itemSelectionChanged(bool isNowSelected) override;
    juce::String getTooltip() override;

    /** Rebuilds the items of the node's sub-folders. */
    void refreshSubItems();

    juce::ValueTree node;
    PresetTree* owner = nullptr;
    juce::String tooltip;
    bool hasSubFolders = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetTreeItem)
};

/** The browser's folder column: the folders of the preset tree; selecting one reports its node. */
class PresetTree : public juce::Component
{
public:
    PresetTree();
    ~PresetTree() override;

    void resized() override;

    /** Takes the preset manager's tree, opens its root and selects its first folder. */
    void setPresetTree(const juce::ValueTree& presetTree);

    std::function<void(juce::ValueTree)> onFolderSelected = [](juce::ValueTree) {};
    juce::ValueTree rootNode;
    juce::TreeView treeView;
    std::unique_ptr<PresetTreeItem> rootItem;
    /** What every folder row draws (null when the icon does not parse). */
    const std::unique_ptr<juce::Drawable> folderIcon;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetTree)
};
} // namespace kestrune
