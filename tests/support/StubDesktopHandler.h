#pragma once

#include "MessageLoop.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport
{
/** A fake `xdg-open` first on PATH while it lives. Each run records its arguments, exactly as
    received, into a file of its own and exits with the code set here; it can be made to linger. */
class StubDesktopHandler
{
public:
    StubDesktopHandler()
    {
        folder = juce::File::createTempFile("desktop-handler");
        folder.createDirectory();
        setExitCode(0);
        const auto dir = folder.getFullPathName();
        // Each argument ends with a NUL byte, so none can pass for two.
        const auto script = "#!/bin/sh\n"
                            "dir='" +
                            dir +
                            "'\n"
                            "n=$(ls \"$dir\" | grep -c '^call-')\n"
                            "printf '%s\\0' \"$@\" > \"$dir/call-$n.part\"\n"
                            // Its standard files, read in subshells, whose $$ is still the script's.
                            "in=$(readlink /proc/$$/fd/0 2>/dev/null || echo closed)\n"
                            "out=$(readlink /proc/$$/fd/1 2>/dev/null || echo closed)\n"
                            "err=$(readlink /proc/$$/fd/2 2>/dev/null || echo closed)\n"
                            "printf '%s\\n' \"$in\" \"$out\" \"$err\" > \"$dir/standard-files-$n\"\n"
                            "mv \"$dir/call-$n.part\" \"$dir/call-$n\"\n"
                            "[ -f \"$dir/linger\" ] && sleep \"$(cat \"$dir/linger\")\"\n"
                            "code=$(cat \"$dir/exit-code\")\n"
                            "touch \"$dir/finished-$n\"\n"
                            "exit \"$code\"\n";
        auto stub = folder.getChildFile("xdg-open");
        stub.replaceWithText(script, false, false, "\n"); // JUCE would end lines with CR LF
        stub.setExecutePermission(true);

        if (const char* path = std::getenv("PATH"))
        {
            oldPath = path;
            hadPath = true;
        }
        setenv("PATH", (dir.toStdString() + ":" + oldPath).c_str(), 1);
    }

    ~StubDesktopHandler()
    {
        if (hadPath)
            setenv("PATH", oldPath.c_str(), 1);
        else
            unsetenv("PATH");
        folder.deleteRecursively();
    }

    StubDesktopHandler(const StubDesktopHandler&) = delete;
    StubDesktopHandler& operator=(const StubDesktopHandler&) = delete;

    void setExitCode(int code) { folder.getChildFile("exit-code").replaceWithText(juce::String(code)); }
    void lingerSeconds(double seconds)
    {
        folder.getChildFile("linger").replaceWithText(juce::String(seconds));
    }

    /** Leaves nothing on PATH that could be the handler. */
    void hideFromPath()
    {
        auto empty = folder.getChildFile("empty");
        empty.createDirectory();
        setenv("PATH", empty.getFullPathName().toRawUTF8(), 1);
    }

    /** The arguments of each run so far, oldest first. */
    std::vector<std::vector<std::string>> calls() const
    {
        std::vector<std::vector<std::string>> result;
        for (int n = 0;; ++n)
        {
            const auto file = folder.getChildFile("call-" + juce::String(n));
            if (!file.existsAsFile())
                return result;
            juce::MemoryBlock data;
            file.loadFileAsData(data);
            const std::string bytes((const char*)data.getData(), data.getSize());
            std::vector<std::string> arguments;
            for (size_t start = 0; start < bytes.size();)
            {
                const auto end = bytes.find('\0', start);
                arguments.push_back(bytes.substr(start, end - start));
                start = end == std::string::npos ? bytes.size() : end + 1;
            }
            result.push_back(std::move(arguments));
        }
    }

    /** How many runs have ended (or are about to: the last thing a run does is exit). */
    int finishedRuns() const
    {
        return folder.findChildFiles(juce::File::findFiles, false, "finished-*").size();
    }

    /** What the n-th run found as its standard input, output and error (a path, or "closed"). */
    juce::StringArray standardFiles(int n) const
    {
        return juce::StringArray::fromLines(
            folder.getChildFile("standard-files-" + juce::String(n)).loadFileAsString().trim());
    }

    const juce::File& getFolder() const { return folder; }

private:
    juce::File folder;
    std::string oldPath;
    bool hadPath = false;
};
} // namespace testsupport
