// The plug-in editor: its layout at every scale, "enable" greying the content (also when it changes on
// another thread), the editor's life with an update pending, and pictures of the whole editor.
#include "EditorTestSupport.h"
#include "support/PngFiles.h"

#include "editor/PluginEditor.h"
#include "lookandfeel/LookAndFeelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
// The signal is a sine at 0.03 rad per sample, swelling slowly between 0 and 1, with a peak of
// 1.4, so it goes above full scale and drives the clipper.
void runAudio(BrinzelAudioProcessor& processor, int blocks)
{
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    // The phase is static, so the signal carries on across calls and across tests instead of
    // restarting.
    static int phase = 0;
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample(ch, i,
                                 1.4f * std::sin(0.03f * (float)(phase + i)) *
                                     (0.5f + 0.5f * std::sin(0.0003f * (float)(phase + i))));
        // Each block moves the phase on by 512 samples.
        phase += buffer.getNumSamples();
        processor.processBlock(buffer, midi);
    }
}

/** The editor on the real processor, as a window of its own on the test display, audio running. */
struct PluginEditorFixture : testing::Test
{
    // The processor is prepared before the editor is made; the cast gives null if createEditor
    // returns another type, which each test checks.
    PluginEditorFixture()
    {
        processor.prepareToPlay(48000.0, 512);
        editor.reset(dynamic_cast<BrinzelAudioProcessorEditor*>(processor.createEditor()));
        // Inside a window of the host's, as a host embeds it.
        if (editor != nullptr)
            window.content.addAndMakeVisible(*editor);
    }

    // The editor is removed while the window and the processor it refers to still exist.
    ~PluginEditorFixture() override { editor.reset(); }

    void setEnable(bool on) { edtest::setParameterValue(processor, "enable", on ? 1.0f : 0.0f); }

    edtest::FreshProductFolder fresh{true};
    BrinzelAudioProcessor processor;
    // The window is 1640 × 1400, twice the editor's size, so it still holds the editor at scale 2.
    comptest::PeerWindow window{{0, 0, 1640, 1400}};
    std::unique_ptr<BrinzelAudioProcessorEditor> editor;
};

TEST_F(PluginEditorFixture, LaysOutTheContentAtEveryScaleWithoutResizingIt)
{
    ASSERT_NE(editor, nullptr) << "createEditor makes the plug-in's own editor";
    ASSERT_TRUE(window.ready()) << "needs the X display";
    for (float scale : {1.0f, 0.5f, 2.0f})
    {
        SCOPED_TRACE(scale);
        editor->setScaleFactor(scale);
        comptest::pump();
        // Only the transform changes with the scale; the bounds below stay in editor units.
        EXPECT_FLOAT_EQ(edtest::transformScale(*editor), scale);

        struct Case
        {
            const char* name;
            juce::Component& component;
            juce::Rectangle<int> bounds;
        };
        auto& panel = editor->clipperPanel;
        const Case cases[] = {
            {"editor", *editor, {0, 0, 820, 700}},
            {"waveform", editor->waveformGraph, {0, 38, 820, 272}},
            {"clipper", panel, {0, 310, 590, 360}},
            {"output", editor->outputPanel, {590, 310, 230, 360}},
            {"meters", editor->outputPanel.meters, {20, 60, 190, 280}},
        };
        for (const auto& c : cases)
            EXPECT_EQ(c.component.getBounds(), c.bounds) << c.name;
        edtest::expectClipperPanelLayout(panel);

        // In the host's window the editor covers its area through the transform.
        EXPECT_EQ(editor->getBoundsInParent(), juce::Rectangle<int>(0, 0, juce::roundToInt(820.0f * scale),
                                                                    juce::roundToInt(700.0f * scale)));
        // The point (556, 326) in editor units lies on the power button; at scale 2 it becomes
        // (1112, 652) in the window.
        const auto insidePower = (juce::Point<float>(556.0f, 326.0f) * scale).roundToInt();
        EXPECT_EQ(window.content.getComponentAt(insidePower), &panel.powerButton);
    }
    EXPECT_EQ(editor->waveformGraph.background.getTooltip(),
              "Waveform Graph: The filled waveform is the input to the plugin, and the line is the output");
    EXPECT_EQ(editor->outputPanel.titleLabel.getText(), "Output");
}

TEST_F(PluginEditorFixture, EnableOffGreysTheContentAndTheGraphsShowOnlyTheirGrids)
{
    ASSERT_NE(editor, nullptr);
    runAudio(processor, 40);
    comptest::pump(100);

    // Twins that never saw a level: what a graph shows with nothing but its grid.
    vexa::WaveformGraph::Processor silentTraces;
    vexa::WaveformGraph waveformTwin(silentTraces);
    vexa::SaturatorGraph saturatorTwin;
    waveformTwin.setBounds(editor->waveformGraph.getLocalBounds());
    saturatorTwin.setBounds(editor->clipperPanel.graph.getLocalBounds());

    const auto enabledWaveform = comptest::snapshot(editor->waveformGraph);
    const auto enabledCurve = comptest::snapshot(editor->clipperPanel.graph);

    setEnable(false);
    // The change reaches the components on the message thread, so the test pumps until the panel
    // turns off.
    ASSERT_TRUE(edtest::pumpUntil([&] { return !editor->clipperPanel.isEnabled(); }));
    EXPECT_FALSE(editor->waveformGraph.isEnabled());
    EXPECT_FALSE(editor->outputPanel.isEnabled());
    EXPECT_FALSE(editor->outputPanel.meters.isEnabled());
    EXPECT_FALSE(editor->clipperPanel.powerButton.isEnabled()) << "through the panel";
    // Only the content is greyed out; the top bar, the tooltip panel and the browser stay enabled.
    EXPECT_TRUE(editor->topBar.isEnabled());
    EXPECT_TRUE(editor->tooltipPanel.isEnabled());
    EXPECT_TRUE(editor->presetBrowser.isEnabled());

    runAudio(processor, 40);
    comptest::pump(100);
    // The twins are disabled as well, so they are compared with the editor's graphs in the same
    // disabled look.
    waveformTwin.setEnabled(false);
    saturatorTwin.setEnabled(false);
    const auto disabledWaveform = comptest::snapshot(editor->waveformGraph);
    const auto disabledCurve = comptest::snapshot(editor->clipperPanel.graph);
    EXPECT_FALSE(lnftest::sameImage(enabledWaveform, disabledWaveform));
    EXPECT_FALSE(lnftest::sameImage(enabledCurve, disabledCurve));
    EXPECT_TRUE(lnftest::sameImage(disabledWaveform, comptest::snapshot(waveformTwin)))
        << "waveform: grid only";
    EXPECT_TRUE(lnftest::sameImage(disabledCurve, comptest::snapshot(saturatorTwin)))
        << "transfer curve: grid only";

    // On again, the clipper panel's own rule still holds: link on keeps Post Gain disabled.
    edtest::setParameterValue(processor, "link", 1.0f);
    setEnable(true);
    ASSERT_TRUE(edtest::pumpUntil([&] { return editor->clipperPanel.isEnabled(); }));
    EXPECT_TRUE(editor->waveformGraph.isEnabled());
    EXPECT_TRUE(editor->outputPanel.isEnabled());
    EXPECT_TRUE(editor->clipperPanel.thresholdKnob.isEnabled());
    EXPECT_FALSE(editor->clipperPanel.postGainKnob.isEnabled());
}

TEST_F(PluginEditorFixture, EnableFromAnotherThreadReachesTheContentLaterOnTheMessageThread)
{
    ASSERT_NE(editor, nullptr);
    for (bool on : {false, true, false})
    {
        std::thread audio([&] { setEnable(on); });
        audio.join();
        // The value set on the other thread is not yet shown: the panel still has the previous
        // state, the opposite of on.
        EXPECT_EQ(editor->clipperPanel.isEnabled(), !on) << "not before the message thread runs";
        EXPECT_TRUE(edtest::pumpUntil([&] { return editor->clipperPanel.isEnabled() == on; })) << on;
        EXPECT_EQ(editor->waveformGraph.isEnabled(), on);
        EXPECT_EQ(editor->outputPanel.isEnabled(), on);
    }
}

TEST_F(PluginEditorFixture, DeletingTheEditorWithAnUpdatePendingIsSafe)
{
    ASSERT_NE(editor, nullptr);
    for (int round = 0; round < 3; ++round)
    {
        // Each round leaves an update pending, then deletes the editor before the message loop has
        // run it.
        std::thread audio([&] { setEnable(round % 2 == 0 ? false : true); });
        audio.join();
        editor.reset();
        // Pumping now lets any pending callback run while no editor exists.
        comptest::pump(100);
        editor.reset(dynamic_cast<BrinzelAudioProcessorEditor*>(processor.createEditor()));
        ASSERT_NE(editor, nullptr);
        // Round 0 sets enable off and round 1 sets it on, so a new editor takes its state from the
        // parameter's current value.
        EXPECT_EQ(editor->clipperPanel.isEnabled(), round % 2 != 0) << "a new editor starts from the value";
    }
}

TEST_F(PluginEditorFixture, PicturesOfTheWholeEditorInBothThemes)
{
    ASSERT_NE(editor, nullptr);
    runAudio(processor, 60);
    comptest::pump(150);

    const auto classic = comptest::snapshot(*editor);
    testsupport::writePng(classic, edtest::imagesFolder(), "editor-classic");

    editor->setLookAndFeel(&editor->themeSelector->night);
    runAudio(processor, 10);
    comptest::pump(100);
    const auto night = comptest::snapshot(*editor);
    testsupport::writePng(night, edtest::imagesFolder(), "editor-night");
    // Passing null returns the editor to the inherited default, the shared classic theme.
    editor->setLookAndFeel(nullptr);

    editor->setScaleFactor(2.0f);
    // This picture is taken at twice the size, to match the scale factor just set.
    testsupport::writePng(comptest::snapshot(*editor, 2.0f), edtest::imagesFolder(), "editor-classic-scale2");

    // Pixel (300, 320) is a point in the content, compared between the two themes.
    const auto background = [](const juce::Image& image) { return image.getPixelAt(300, 320); };
    EXPECT_NE(background(classic), background(night)) << "the themes differ";
    EXPECT_EQ(classic.getWidth(), 820);
    EXPECT_EQ(classic.getHeight(), 700);
}
} // namespace
