// The attachments between controls and parameters: a slider takes its parameter's mapping, texts and
// default; a change made on the message thread shows at once, one made on another thread (a host's
// automation) only once the message thread polls, and a user's click is one gesture. That nothing is
// posted or allocated on the other thread is counted by the real-time tests; that nothing there waits
// for a lock of the message thread is shown here.
#include "ComponentTestSupport.h"

#include "components/ParameterAttachments.h"
#include "support/MessageThreadIdLock.h"
#include "support/ParameterStateHost.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout layoutWith(juce::NormalisableRange<float> range,
                                                               float defaultValue)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{"value", 1}, "Value", range, defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction(
            [](float v, int) { return juce::String(v, 2) + " u"; })));
    layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"switch", 1}, "Switch", false));
    return layout;
}

struct Host : testsupport::ParameterStateHost
{
    explicit Host(juce::NormalisableRange<float> range = {-18.0f, 18.0f}, float defaultValue = 0.0f)
        : testsupport::ParameterStateHost(layoutWith(range, defaultValue))
    {
    }

    juce::RangedAudioParameter& value() { return *state.getParameter("value"); }
    juce::RangedAudioParameter& toggle() { return *state.getParameter("switch"); }
};
} // namespace

TEST(SliderAttachment, TheSliderTakesTheParametersMappingTextsAndDefault)
{
    struct Case
    {
        const char* name;
        juce::NormalisableRange<float> range;
        float defaultValue;
    };
    juce::NormalisableRange<float> symmetric(-12.0f, 12.0f, 0.0f, 0.4f, true);
    const Case cases[] = {
        {"linear", {-18.0f, 18.0f}, 0.0f},
        {"skewed", {20.0f, 20000.0f, 0.0f, 0.25f}, 1000.0f},
        {"stepped", {0.0f, 10.0f, 0.5f}, 2.5f},
        {"symmetric skew", symmetric, -3.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Host host(c.range, c.defaultValue);
        juce::Slider slider;
        const vexa::params::SliderAttachment attachment(host.value(), slider);

        for (const double proportion : {0.0, 0.1, 0.5, 0.77, 1.0})
            EXPECT_NEAR(slider.proportionOfLengthToValue(proportion),
                        c.range.convertFrom0to1((float)proportion), 1e-3 * (c.range.end - c.range.start))
                << proportion;
        EXPECT_TRUE(slider.isDoubleClickReturnEnabled());
        EXPECT_NEAR(slider.getDoubleClickReturnValue(), c.defaultValue, 1e-3);
        EXPECT_NEAR(slider.getValue(), c.defaultValue, 1e-3) << "the parameter's value from the start";
        EXPECT_EQ(slider.getTextFromValue(c.range.end), juce::String(c.range.end, 2) + " u");
    }
}

TEST(ParameterAttachments, ChangesOnTheMessageThreadShowAtOnceOthersAtTheNextPoll)
{
    Host host;
    juce::Slider slider;
    juce::ToggleButton button;
    button.setClickingTogglesState(true);
    const vexa::params::SliderAttachment sliderAttachment(host.value(), slider);
    const vexa::params::ButtonAttachment buttonAttachment(host.toggle(), button);

    host.value().setValueNotifyingHost(host.value().convertTo0to1(6.0f));
    host.toggle().setValueNotifyingHost(1.0f);
    EXPECT_DOUBLE_EQ(slider.getValue(), 6.0);
    EXPECT_TRUE(button.getToggleState());

    // Nothing runs the message loop until the other thread has ended: the controls wait for the poll.
    std::thread other(
        [&]
        {
            host.value().setValueNotifyingHost(host.value().convertTo0to1(-9.0f));
            host.toggle().setValueNotifyingHost(0.0f);
        });
    other.join();
    EXPECT_DOUBLE_EQ(slider.getValue(), 6.0);
    EXPECT_TRUE(button.getToggleState());

    EXPECT_TRUE(testsupport::pumpUntil([&] { return slider.getValue() == -9.0 && !button.getToggleState(); },
                                       10 * vexa::params::ParameterAttachment::pollMilliseconds));
    EXPECT_EQ(host.gesturesBegun, 0) << "showing a value is no edit";

    // The user's click is one gesture that sets the parameter.
    button.triggerClick();
    testsupport::pump();
    EXPECT_EQ(host.toggle().getValue(), 1.0f);
    EXPECT_EQ(host.gesturesBegun, 1);
    EXPECT_EQ(host.gesturesEnded, 1);
}

TEST(ParameterAttachments, AChangeOnAnotherThreadWaitsForNoLockOfTheMessageThread)
{
    Host host;
    juce::Slider slider;
    juce::ToggleButton button;
    const vexa::params::SliderAttachment sliderAttachment(host.value(), slider);
    const vexa::params::ButtonAttachment buttonAttachment(host.toggle(), button);

    // Asking whether it runs on the message thread would make the changing thread wait for the lock.
    EXPECT_TRUE(testsupport::returnsWhileTheMessageThreadIdIsLocked(
        [&]
        {
            host.value().setValueNotifyingHost(host.value().convertTo0to1(-9.0f));
            host.toggle().setValueNotifyingHost(1.0f);
        }));

    EXPECT_TRUE(testsupport::pumpUntil([&] { return slider.getValue() == -9.0 && button.getToggleState(); },
                                       10 * vexa::params::ParameterAttachment::pollMilliseconds));
}
