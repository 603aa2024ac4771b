#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <cmath>
#include <functional>

namespace kestrune
{
/** A continuous float parameter for the parameter state that refuses non-finite values.

    Hosts, stored states and typed text ("nan", "inf") can all hand over NaN or infinity; any of them
    would otherwise reach the DSP and make the output non-finite. Such a value is ignored and the
    parameter keeps its value. Otherwise it behaves as the parameter state's own float parameter:
    linear range, unnormalised value texts, the leading number of a typed text limited to the range.
    (JUCE's float parameter types are final or hide their setters, so this one stands alone.) */
class FiniteParameter final : public juce::RangedAudioParameter
{
public:
    FiniteParameter(const juce::ParameterID& id, const juce::String& parameterName,
                    juce::NormalisableRange<float> valueRange, float defaultValue,
                    std::function<juce::String(float)> valueToText,
                    std::function<float(const juce::String&)> textToValue)
        : juce::RangedAudioParameter(id, parameterName,
                                     juce::AudioProcessorParameterWithIDAttributes()
                                         .withLabel({})
                                         .withCategory(juce::AudioProcessorParameter::genericParameter)
                                         .withAutomatable(true)
                                         .withMeta(false)),
          range(std::move(valueRange)), defaultUnnormalised(range.snapToLegalValue(defaultValue)),
          value(defaultUnnormalised), toText(std::move(valueToText)), fromText(std::move(textToValue))
    {
    }

    float getValue() const override { return range.convertTo0to1(value.load(std::memory_order_relaxed)); }

    void setValue(float newValue) override
    {
        if (!std::isfinite(newValue))
            return;
        value.store(range.convertFrom0to1(juce::jlimit(0.0f, 1.0f, newValue)), std::memory_order_relaxed);
    }

    float getDefaultValue() const override { return range.convertTo0to1(defaultUnnormalised); }

    juce::String getText(float normalised, int maximumLength) const override
    {
        const float unnormalised = range.convertFrom0to1(juce::jlimit(0.0f, 1.0f, normalised));
        return toText ? toText(unnormalised) : juce::String(unnormalised, 2).substring(0, maximumLength);
    }

    float getValueForText(const juce::String& text) const override
    {
        const float parsed = fromText ? fromText(text) : text.getFloatValue();
        if (!std::isfinite(parsed))
            return getValue();
        return range.convertTo0to1(range.snapToLegalValue(parsed));
    }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    /** The unnormalised value. */
    float get() const { return value.load(std::memory_order_relaxed); }

private:
    const juce::NormalisableRange<float> range;
    const float defaultUnnormalised;
    std::atomic<float> value;
    std::function<juce::String(float)> toText;
    std::function<float(const juce::String&)> fromText;
};
} // namespace kestrune
