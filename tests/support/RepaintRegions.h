#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
/** Stands in for a component's place in a window: collects the regions it asks to repaint. Install with
    setCachedComponentImage (the component owns it) on a visible component. */
struct RepaintRegions : juce::CachedComponentImage
{
    explicit RepaintRegions(juce::Component& c) : owner(c) {}
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate(owner.getLocalBounds()); }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        region.add(area.getIntersection(owner.getLocalBounds()));
        return true;
    }
    void releaseResources() override {}

    /** Paints what a window would: the component, clipped to the regions asked for, into the image. */
    void paintInto(juce::Image& window)
    {
        juce::Graphics g(window);
        if (g.reduceClipRegion(region))
            owner.paintEntireComponent(g, false);
        region.clear();
    }

    juce::Component& owner;
    juce::RectangleList<int> region;
};
} // namespace testsupport
