#include "components/ParameterAttachments.h"

namespace vexa::params
{
ParameterAttachment::ParameterAttachment(juce::RangedAudioParameter& p, std::function<void(float)> show,
                                         juce::UndoManager* undo)
    : parameter(p), undoManager(undo), showValue(std::move(show))
{
    parameter.addListener(this);
    startTimer(pollMilliseconds);
}

ParameterAttachment::~ParameterAttachment()
{
    parameter.removeListener(this);
}

void ParameterAttachment::sendInitialUpdate()
{
    show(parameter.getValue());
}

void ParameterAttachment::setValueAsCompleteGesture(float value)
{
    const auto normalised = parameter.convertTo0to1(value);
    if (normalised == parameter.getValue())
        return;
    beginGesture();
    parameter.setValueNotifyingHost(normalised);
    endGesture();
}

void ParameterAttachment::beginGesture()
{
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();
    parameter.beginChangeGesture();
}

void ParameterAttachment::setValueAsPartOfGesture(float value)
{
    const auto normalised = parameter.convertTo0to1(value);
    if (normalised != parameter.getValue())
        parameter.setValueNotifyingHost(normalised);
}

void ParameterAttachment::endGesture()
{
    parameter.endChangeGesture();
}

void ParameterAttachment::parameterValueChanged(int, float newValue)
{
    // Any thread, the host's audio thread included: off the message thread, only the flag. The timer
    // then shows the parameter's value as it is by then.
    //
    // Asking must take no lock: existsAndIsCurrentThread() takes the mutex that guards the message
    // thread's id, which the message thread takes time and again (the VST3 wrapper on each event of the
    // host's run loop), so the audio thread would wait for the interface. This question reads the id
    // without it, and also holds on a thread that has the message manager locked, where showing is
    // allowed too. Remembering the thread that made the attachment would not do: the message thread can
    // change while the attachment lives (the VST3 wrapper on Linux moves it from a thread of its own to
    // the host's run loop), and a remembered thread that has ended can lend its id to a new one.
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
        show(newValue);
    else
        changedOnAnotherThread.store(true, std::memory_order_release);
}

void ParameterAttachment::timerCallback()
{
    if (changedOnAnotherThread.exchange(false, std::memory_order_acquire))
        show(parameter.getValue());
}

void ParameterAttachment::show(float normalisedValue)
{
    if (showValue)
        showValue(parameter.convertFrom0to1(normalisedValue));
}

//==============================================================================
namespace
{
/** The parameter's own mapping between slider positions and values, skew and snapping included. */
juce::NormalisableRange<double> sliderRangeOf(const juce::RangedAudioParameter& parameter)
{
    const auto range = parameter.getNormalisableRange();
    juce::NormalisableRange<double> sliderRange(
        range.start, range.end,
        [range](double, double, double proportion)
        { return (double)range.convertFrom0to1((float)proportion); },
        [range](double, double, double value) { return (double)range.convertTo0to1((float)value); },
        [range](double, double, double value) { return (double)range.snapToLegalValue((float)value); });
    sliderRange.interval = range.interval;
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    return sliderRange;
}
} // namespace

SliderAttachment::SliderAttachment(juce::RangedAudioParameter& parameter, juce::Slider& s,
                                   juce::UndoManager* undoManager)
    : slider(s), attachment(
                     parameter, [this](float value) { show(value); }, undoManager)
{
    slider.valueFromTextFunction = [&parameter](const juce::String& text)
    { return (double)parameter.convertFrom0to1(parameter.getValueForText(text)); };
    slider.textFromValueFunction = [&parameter](double value)
    { return parameter.getText(parameter.convertTo0to1((float)value), 0); };
    slider.setDoubleClickReturnValue(true, parameter.convertFrom0to1(parameter.getDefaultValue()));
    slider.setNormalisableRange(sliderRangeOf(parameter));

    attachment.sendInitialUpdate();
    slider.valueChanged(); // the slider's own reaction to its value, text included, once at the start
    slider.addListener(this);
}

SliderAttachment::~SliderAttachment()
{
    slider.removeListener(this);
}

void SliderAttachment::show(float value)
{
    const juce::ScopedValueSetter<bool> putting(showing, true);
    slider.setValue(value, juce::sendNotificationSync);
}

void SliderAttachment::sliderValueChanged(juce::Slider*)
{
    if (!showing)
        attachment.setValueAsPartOfGesture((float)slider.getValue());
}

//==============================================================================
ButtonAttachment::ButtonAttachment(juce::RangedAudioParameter& parameter, juce::Button& b,
                                   juce::UndoManager* undoManager)
    : button(b), attachment(
                     parameter, [this](float value) { show(value); }, undoManager)
{
    attachment.sendInitialUpdate();
    button.addListener(this);
}

ButtonAttachment::~ButtonAttachment()
{
    button.removeListener(this);
}

void ButtonAttachment::show(float value)
{
    const juce::ScopedValueSetter<bool> putting(showing, true);
    button.setToggleState(value >= 0.5f, juce::sendNotificationSync);
}

void ButtonAttachment::buttonClicked(juce::Button*)
{
    if (!showing)
        attachment.setValueAsCompleteGesture(button.getToggleState() ? 1.0f : 0.0f);
}
} // namespace vexa::params
