#pragma once

// What the host tests that open the bundle's editor share: the factory presets installed, the X
// server's own pointer, and where the editor puts what they click.
#include "PluginHost.h"
#include "support/MessageLoop.h"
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

/** Where the editor puts what the host tests click, in its own unscaled coordinates (820 x 700). The
    top bar centres a 375-pixel row of controls: the next-preset button spans x 472.5 to 497.5 and the
    save button x 498.5 to 523.5, both y 9 to 29. The save dialog's box starts at (240, 100); its "Save"
    button spans x 450 to 600 and y 330 to 350. The first toast spans x 10 to 810 and y 20 to 70, its
    "DISMISS" the right 69 pixels. */
namespace editorPoints
{
constexpr juce::Point<float> nextPresetButton{485.0f, 19.0f};
constexpr juce::Point<float> savePresetButton{511.0f, 19.0f};
constexpr juce::Point<float> saveDialogSaveButton{525.0f, 340.0f};
constexpr juce::Point<float> dismissFirstToast{775.0f, 45.0f};
} // namespace editorPoints

/** Clicks a point of the editor (see editorPoints) with the X server's pointer, at the editor's scale. */
inline void clickEditorAt(const juce::AudioProcessorEditor& editor, juce::Point<float> position)
{
    ASSERT_GT(editor.getWidth(), 0);
    const auto scale = (float)editor.getWidth() / 820.0f;
    clickWithTheXServersPointer(editor.getScreenPosition() +
                                position.transformedBy(juce::AffineTransform::scale(scale)).roundToInt());
}

/** Pumps messages until the condition holds or the bound (a hang check) passes; whether it held. */
using testsupport::pumpUntil;
} // namespace hosttest
