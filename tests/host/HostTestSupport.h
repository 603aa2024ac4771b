#pragma once

// What the host tests that open the bundle's editor share: the factory presets installed, the X
// server's own pointer, and where the editor's top bar puts its buttons.
#include "PluginHost.h"
#include "support/TestHome.h"
#include "support/WindowManagerAtoms.h"
#include "support/XServerPointer.h"

#include <gtest/gtest.h>

namespace hosttest
{
/** The factory set as ./build.sh installs it, while this object lives, so that the plug-in inside
    this process finds its programs. */
struct InstalledFactoryPresets
{
    InstalledFactoryPresets()
    {
        const auto factory = testsupport::productFolder().getChildFile("Presets/Factory");
        factory.createDirectory();
        juce::File(DROVAQUEN_FACTORY_PRESETS).copyDirectoryTo(factory);
    }

    ~InstalledFactoryPresets() { testsupport::productFolder().getChildFile("Presets").deleteRecursively(); }
};

/** Interned before JUCE opens its display, which looks these up once. */
inline const testsupport::WindowManagerAtoms windowManagerAtoms;

/** A left click at a screen position, made by the X server as if from a real mouse. */
inline void clickWithTheXServersPointer(juce::Point<int> screenPosition)
{
    namespace xserver = testsupport::xserver;
    ASSERT_TRUE(xserver::movePointer(screenPosition)) << "no X display with the XTest extension";
    hosting::pumpMessages(100);
    ASSERT_TRUE(xserver::pressLeftButton());
    hosting::pumpMessages(50);
    ASSERT_TRUE(xserver::releaseLeftButton());
}

/** The plug-in's editor on the screen at (40, 40), as a host shows it in a window of its own. */
inline std::unique_ptr<juce::AudioProcessorEditor> showEditor(juce::AudioPluginInstance& plugin)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin.createEditorIfNeeded());
    if (editor == nullptr)
        return editor;
    editor->setTopLeftPosition(40, 40);
    editor->addToDesktop(0);
    editor->setVisible(true);
    hosting::pumpMessages(500);
    return editor;
}

/** Clicks the editor's next-preset button with the X server's pointer. The plug-in's editor is 820
    pixels wide; its top bar centres a 375-pixel row of controls, whose fourth, the next-preset
    button, spans x 472.5 to 497.5 and y 9 to 29. */
inline void clickNextPresetButton(const juce::AudioProcessorEditor& editor)
{
    ASSERT_GT(editor.getWidth(), 0);
    const auto scale = (float)editor.getWidth() / 820.0f;
    clickWithTheXServersPointer(
        editor.getScreenPosition() +
        juce::Point<float>(485.0f, 19.0f).transformedBy(juce::AffineTransform::scale(scale)).roundToInt());
}
} // namespace hosttest
