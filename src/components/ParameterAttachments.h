#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace vexa::params
{
/** Keeps a control in step with a parameter both ways: what the user does becomes parameter changes
    with their gestures, and the parameter's changes reach the control.

    A host automates parameters on its audio thread, and juce's own attachments answer each such change
    by posting a message from there, which allocates, locks and writes to a pipe in the middle of the
    audio callback. Here a change on any thread but the message thread only raises a flag; a timer on
    the message thread reads it and brings the control to the parameter's value then. A change on the
    message thread reaches the control at once. Telling the two apart takes no lock: the message thread
    takes juce's lock for that question all the time, and the audio thread must not wait for it.

    Thread contract: made, used and destroyed on the message thread. parameterValueChanged runs on
    whichever thread changes the parameter; off the message thread it only stores an atomic flag. */
class ParameterAttachment : private juce::AudioProcessorParameter::Listener, private juce::Timer
{
public:
    /** `showValue` receives the parameter's value in its own units, on the message thread. */
    ParameterAttachment(juce::RangedAudioParameter& parameter, std::function<void(float)> showValue,
                        juce::UndoManager* undoManager = nullptr);
    ~ParameterAttachment() override;

    /** Shows the parameter's current value now. */
    void sendInitialUpdate();

    /** Sets the parameter (in its own units) inside a gesture of its own, if the value changes it. */
    void setValueAsCompleteGesture(float value);

    void beginGesture();
    /** Sets the parameter (in its own units) inside the open gesture, if the value changes it. */
    void setValueAsPartOfGesture(float value);
    void endGesture();

    /** How often the timer looks for a change made on another thread. */
    static constexpr int pollMilliseconds = 30;

private:
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int, bool) override {}
    void timerCallback() override;
    void show(float normalisedValue);

    juce::RangedAudioParameter& parameter;
    juce::UndoManager* const undoManager;
    const std::function<void(float)> showValue;
    std::atomic<bool> changedOnAnotherThread{false};

    JUCE_DECLARE_NON_COPYABLE(ParameterAttachment)
};

/** A slider in step with a float parameter: the slider takes the parameter's range, its text
    conversions and its default (for a double click), and a drag is one gesture.

    Thread contract: message thread, as ParameterAttachment. */
class SliderAttachment : private juce::Slider::Listener
{
public:
    SliderAttachment(juce::RangedAudioParameter& parameter, juce::Slider& slider,
                     juce::UndoManager* undoManager = nullptr);
    ~SliderAttachment() override;

private:
    void show(float value);
    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override { attachment.beginGesture(); }
    void sliderDragEnded(juce::Slider*) override { attachment.endGesture(); }

    juce::Slider& slider;
    ParameterAttachment attachment;
    bool showing = false; // set while the parameter's value is put on the slider, which is no user edit

    JUCE_DECLARE_NON_COPYABLE(SliderAttachment)
};

/** A toggle button in step with a bool parameter (on from 0.5); a click is one complete gesture.

    Thread contract: message thread, as ParameterAttachment. */
class ButtonAttachment : private juce::Button::Listener
{
public:
    ButtonAttachment(juce::RangedAudioParameter& parameter, juce::Button& button,
                     juce::UndoManager* undoManager = nullptr);
    ~ButtonAttachment() override;

private:
    void show(float value);
    void buttonClicked(juce::Button*) override;

    juce::Button& button;
    ParameterAttachment attachment;
    bool showing = false; // set while the parameter's value is put on the button, which is no click

    JUCE_DECLARE_NON_COPYABLE(ButtonAttachment)
};
} // namespace vexa::params
