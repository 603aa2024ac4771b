#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <string>

// Every test program gets a fresh, empty HOME: JUCE derives the configuration folder from it, so
// settings, presets and the log file written by tests never touch the real home.
int main(int argc, char** argv)
{
    std::string pattern = "/tmp/drovaquen-test-home-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return 2;
    setenv("HOME", pattern.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }

    juce::File(pattern).deleteRecursively();
    return result;
}
