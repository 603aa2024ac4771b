#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace testsupport
{
/** While it lives, HOME is a fresh, empty folder below /tmp and XDG_CONFIG_HOME is unset: JUCE derives
    the configuration folder from them, so settings, presets and the log file never reach the real home.
    Made first thing in a program's main, before any thread could read the environment. */
class TemporaryHome
{
public:
    explicit TemporaryHome(const std::string& prefix) : path("/tmp/" + prefix + "-XXXXXX")
    {
        made = mkdtemp(path.data()) != nullptr;
        if (made)
        {
            setenv("HOME", path.c_str(), 1);
            unsetenv("XDG_CONFIG_HOME");
        }
    }

    ~TemporaryHome()
    {
        if (made)
            juce::File(path).deleteRecursively();
    }

    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    bool wasMade() const { return made; }

private:
    std::string path;
    bool made = false;
};
} // namespace testsupport
