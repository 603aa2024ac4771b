#include "plugin/PluginProcessor.h"

// Called by JUCE's plug-in wrapper when the host asks the factory for the processor component.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrinzelAudioProcessor();
}
