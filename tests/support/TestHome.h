#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** The temporary HOME this test program runs with (made fresh by the test main). */
juce::File testHome();

/** The product folder below the temporary HOME. */
juce::File productFolder();

/** A fresh, empty folder below the temporary HOME, deleted again when it goes out of scope. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const juce::File& get() const { return folder; }
    juce::File operator/(const juce::String& relative) const { return folder.getChildFile(relative); }

private:
    juce::File folder;
};
} // namespace testsupport
