#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "TestHome.h"

// Preset folders below the temporary HOME, and preset files written by hand, not by the code under test.
namespace testsupport
{
inline juce::File presetsFolder()
{
    return productFolder().getChildFile("Presets");
}

inline juce::File factoryFolder()
{
    return presetsFolder().getChildFile("Factory");
}

inline juce::File userFolder()
{
    return presetsFolder().getChildFile("User");
}

/** A preset document: `<tag version="1.1.0" attributes>` with PARAM children (id, value text) in the
    array's order. `blankLineAfterDeclaration` gives the layout the product's own save writes. */
inline juce::String presetText(const juce::String& attributes = {},
                               const juce::StringPairArray& parameters = {},
                               const juce::String& tag = "drovaquen", bool blankLineAfterDeclaration = false)
{
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (blankLineAfterDeclaration)
        text << "\n";
    text << "<" + tag + " version=\"1.1.0\" " + attributes + ">\n";
    for (const auto& id : parameters.getAllKeys())
        text << "  <PARAM id=\"" << id << "\" value=\"" << parameters[id] << "\"/>\n";
    text << "</" << tag << ">\n";
    return text;
}

/** Writes the text with CRLF line endings, making the folder first. */
inline void writePresetText(const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE(file.replaceWithText(text));
}

inline void writePreset(const juce::File& file, const juce::String& attributes = {},
                        const juce::StringPairArray& parameters = {}, const juce::String& tag = "drovaquen")
{
    writePresetText(file, presetText(attributes, parameters, tag));
}
} // namespace testsupport
