#pragma once

#include "components/Toast.h"
#include "plugin/PluginProcessor.h"

// Short ways for tests to read and set the plug-in processor's parameters and read its toasts.
namespace testsupport
{
/** The value of a parameter in its own units (not normalised). */
inline float parameterValue(BrinzelAudioProcessor& processor, const juce::String& id)
{
    return processor.valueTreeState.getRawParameterValue(id)->load();
}

/** Sets a parameter in its own units, as the host does. */
inline void setParameterValue(BrinzelAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

/** The toasts' messages, oldest first. */
inline juce::StringArray toastTexts(const vexa::ToastManager& toasts)
{
    juce::StringArray texts;
    for (auto* toast : toasts.toasts)
        texts.add(toast->message);
    return texts;
}
} // namespace testsupport
