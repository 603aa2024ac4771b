#include "TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Every test program gets a fresh, empty HOME, so settings, presets and the log file written by
// tests never touch the real home.
int main(int argc, char** argv)
{
    const testsupport::TemporaryHome home("drovaquen-test-home");
    if (!home.wasMade())
        return 2;

    const juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
