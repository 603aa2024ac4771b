// The clipper panel: its layout, and its enabling rule after every way the two switches can change.
#include "EditorTestSupport.h"

#include "editor/ClipperPanel.h"
#include "lookandfeel/ThemeSelector.h"
#include "support/PresetFiles.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
struct Switches
{
    bool clipper;
    bool link;
};

// Example: {true, false} gives "enable_clipper on, link off".
std::string describe(Switches s)
{
    return std::string("enable_clipper ") + (s.clipper ? "on" : "off") + ", link " + (s.link ? "on" : "off");
}

/** The panel at the editor's size in a real window, on the real processor, with the process's theme. */
struct ClipperPanelFixture : testing::Test
{
    // The panel is placed at the window's origin with the window's own size, 590×360.
    ClipperPanelFixture()
    {
        window.content.addAndMakeVisible(panel);
        panel.setBounds(0, 0, 590, 360);
    }

    Switches switches()
    {
        // The parameters are read as normalized values, and anything above one half counts as on.
        return {edtest::parameterValue(processor, "enable_clipper") > 0.5f,
                edtest::parameterValue(processor, "link") > 0.5f};
    }

    /** Every control's enablement against the rule for these switch positions. */
    void expectRuleFor(Switches s, const std::string& route)
    {
        SCOPED_TRACE(describe(s) + " by " + route);
        EXPECT_EQ(panel.powerButton.getToggleState(), s.clipper);
        EXPECT_EQ(panel.linkButton.getToggleState(), s.link);
        EXPECT_TRUE(panel.powerButton.isEnabled());
        EXPECT_EQ(panel.graph.isEnabled(), s.clipper);
        EXPECT_EQ(panel.preGainKnob.isEnabled(), s.clipper);
        EXPECT_EQ(panel.postGainKnob.isEnabled(), s.clipper && !s.link);
        EXPECT_EQ(panel.thresholdKnob.isEnabled(), s.clipper);
        EXPECT_EQ(panel.softnessKnob.isEnabled(), s.clipper);
        EXPECT_EQ(panel.linkButton.isEnabled(), s.clipper);
    }

    edtest::FreshProductFolder fresh;
    std::shared_ptr<vexa::ThemeSelector> themes = vexa::ThemeSelector::getSharedInstance();
    BrinzelAudioProcessor processor;
    comptest::PeerWindow window{{40, 40, 590, 360}};
    // The panel is declared after the processor and the window, so it is built after them and
    // destroyed before them.
    ClipperPanel panel{processor.valueTreeState, &processor.softClipper};
};

TEST_F(ClipperPanelFixture, LaysOutGraphKnobGridAndHeaderButtons)
{
    edtest::expectClipperPanelLayout(panel);
    EXPECT_EQ(panel.titleLabel.getText(), "Soft Clipper");
    EXPECT_EQ(panel.graph.saturator, &processor.softClipper);
}

TEST_F(ClipperPanelFixture, TheRuleHoldsAfterEveryWayTheSwitchesChange)
{
    // The click route needs the real window on the display.
    ASSERT_TRUE(window.ready()) << "needs the X display";
    const Switches all[] = {{false, false}, {false, true}, {true, false}, {true, true}};

    // A state block and a preset file for each switch position, made on a second processor.
    std::map<int, juce::MemoryBlock> stateFor;
    for (int i = 0; i < 4; ++i)
    {
        // Each block and each file is made on a separate processor, so the panel's processor is
        // left untouched.
        BrinzelAudioProcessor other;
        edtest::setParameterValue(other, "enable_clipper", all[i].clipper ? 1.0f : 0.0f);
        edtest::setParameterValue(other, "link", all[i].link ? 1.0f : 0.0f);
        other.getStateInformation(stateFor[i]);
        juce::StringPairArray values;
        values.set("enable_clipper", all[i].clipper ? "1" : "0");
        values.set("link", all[i].link ? "1" : "0");
        // Each preset file S0 to S3 holds only the two switch values.
        testsupport::writePreset(testsupport::userFolder().getChildFile("S" + juce::String(i) + ".kpre"), {},
                                 values);
    }
    auto& manager = processor.presetManager;
    // Lists the new preset files so that presetIndexFor can find them.
    manager.loadPresets();

    const auto presetIndexFor = [&](int i)
    {
        for (const auto& preset : manager.presets)
            if (preset.name == "S" + juce::String(i))
                return preset.index;
        // When no preset matches it gives -1, and loading -1 fails the ASSERT in the preset route.
        return -1;
    };

    using Route = std::function<void(int target)>;
    const std::pair<std::string, Route> routes[] = {
        {"click",
         [&](int target)
         {
             // The link button is disabled while the clipper is off: switch the clipper on first then.
             for (int step = 0; step < 4 && (switches().clipper != all[target].clipper ||
                                             switches().link != all[target].link);
                  ++step)
             {
                 // Trace from off/off to on/on: step 0 clicks power (557,25), giving on/off. Step
                 // 1 clicks link (527,25), now that the clipper is on, giving on/on. Four steps
                 // are enough for every pair.
                 const bool linkNeedsClick = switches().link != all[target].link && switches().clipper;
                 window.click(linkNeedsClick ? juce::Point<int>(527, 25) : juce::Point<int>(557, 25));
             }
         }},
        {"preset load", [&](int target) { ASSERT_TRUE(manager.loadPreset(presetIndexFor(target))); }},
        {"state restore", [&](int target)
         { processor.setStateInformation(stateFor[target].getData(), (int)stateFor[target].getSize()); }},
        {"host change from another thread",
         [&](int target)
         {
             // The thread is joined before waiting, so both parameter changes have been made. Only
             // the panel's update on the message thread is then waited for.
             std::thread host(
                 [&]
                 {
                     edtest::setParameterValue(processor, "enable_clipper",
                                               all[target].clipper ? 1.0f : 0.0f);
                     edtest::setParameterValue(processor, "link", all[target].link ? 1.0f : 0.0f);
                 });
             host.join();
             edtest::pumpUntil(
                 [&]
                 {
                     return panel.powerButton.getToggleState() == all[target].clipper &&
                            panel.linkButton.getToggleState() == all[target].link;
                 });
         }},
    };

    // Four routes times 12 ordered pairs of different positions gives 48 transitions.
    for (const auto& [name, route] : routes)
        for (int from = 0; from < 4; ++from)
            for (int to = 0; to < 4; ++to)
            {
                if (from == to)
                    continue;
                // Start from a settled state reached without the route under test.
                processor.setStateInformation(stateFor[from].getData(), (int)stateFor[from].getSize());
                // Sets the starting enablement directly, so a wrong starting state cannot be
                // blamed on the route under test.
                panel.applyEnablingRule();
                comptest::pump();
                ASSERT_EQ(switches().clipper, all[from].clipper);

                route(to);
                comptest::pump();
                ASSERT_EQ(switches().clipper, all[to].clipper) << name;
                ASSERT_EQ(switches().link, all[to].link) << name;
                // Checks every control against the rule for the target positions, naming the route
                // and the starting positions.
                expectRuleFor(all[to], name + " from " + describe(all[from]));
            }
}
} // namespace
