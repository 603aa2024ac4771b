#pragma once

#include "ComponentTestSupport.h"
#include "lookandfeel/NightTheme.h"
#include "lookandfeel/classic/ClassicThemeTestSupport.h"
#include "support/RepaintRegions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace graphtest
{
/** The component and its children painted into a fresh transparent image at a scale. */
inline juce::Image render(juce::Component& component, float scale = 1.0f)
{
    return comptest::snapshot(component, scale, juce::Colours::transparentBlack);
}

/** Writes the image into the build folder's component-images folder, for looking at by eye. */
inline void keepForInspection(const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File(DROVAQUEN_COMPONENT_IMAGES_DIR);
    if (!folder.createDirectory())
        return;
    const auto file = folder.getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, out);
}

using classictest::pixelIs;

using testsupport::RepaintRegions;

/** Calls back with each theme ("classic", "night") at scales 1 and 2, for the images to look at. */
inline void
forEachThemeAndScale(const std::function<void(juce::LookAndFeel&, const juce::String&, float)>& use)
{
    vexa::ClassicTheme classic;
    vexa::NightTheme night;
    for (auto* theme : {static_cast<juce::LookAndFeel*>(&classic), static_cast<juce::LookAndFeel*>(&night)})
        for (const float scale : {1.0f, 2.0f})
            use(*theme, theme == &classic ? "classic" : "night", scale);
}

/** With JUCE's own look and feel the component paints without the theme: the probed pixel shows the
    plain window background. */
inline void expectPlainFallback(juce::Component& component, juce::Point<int> backgroundPixel)
{
    juce::LookAndFeel_V4 plain;
    component.setLookAndFeel(&plain);
    component.resized(); // some components take their colours only when laid out
    EXPECT_TRUE(pixelIs(render(component), backgroundPixel.x, backgroundPixel.y,
                        plain.findColour(juce::ResizableWindow::backgroundColourId)));
    component.setLookAndFeel(nullptr);
}
} // namespace graphtest
