#pragma once

#include "core/ProductInfo.h"
#include "plugin/PluginProcessor.h"

namespace benchsupport
{
/** Fills the user preset folder (below the benchmark's temporary HOME) with this many presets of the
    default state, half of them "Loud", half "Subtle". */
inline void makeUserPresets(int count)
{
    const juce::File folder(kestrune::userPresetFolderPath());
    folder.deleteRecursively();
    folder.createDirectory();
    BrinzelAudioProcessor source;
    auto xml = source.valueTreeState.copyState().createXml();
    for (int i = 0; i < count; ++i)
    {
        xml->setAttribute("author", "Bench");
        xml->setAttribute("categories", i % 2 == 0 ? "Loud" : "Subtle");
        folder.getChildFile("Preset " + juce::String(i).paddedLeft('0', 4) + ".kpre")
            .replaceWithText(xml->toString());
    }
}
} // namespace benchsupport
