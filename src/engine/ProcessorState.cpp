/*
 * Reports programs from the preset manager, and at least one even when there are no presets.
 * Program changes, names and state saving are left empty.
 */
#include "KestruneProcessor.h"

namespace kestrune
{
int KestruneProcessor::getNumPrograms()
{
    return juce::jmax(1, presetManager.presets.size());
}

int KestruneProcessor::getCurrentProgram()
{
    return presetManager.currentPreset.index;
}

void KestruneProcessor::setCurrentProgram(int) {}

const juce::String KestruneProcessor::getProgramName(int)
{
    return {};
}

void KestruneProcessor::getStateInformation(juce::MemoryBlock&) {}

void KestruneProcessor::setStateInformation(const void*, int) {}
} // namespace kestrune
