#pragma once

#include <juce_events/juce_events.h>
#include <functional>
#include <memory>
#include <vector>

namespace kestrune
{
/** Opens documents, folders and web addresses with the desktop's handler: `xdg-open` with the target as
    its one argument, started directly (no shell, so no name can turn into a command) and never the
    target itself, so a document with the execute bit is opened, not run. The outcome is the handler's
    exit code, reported on the message thread, so a missing handler or document can be answered. The
    handler runs under a short-lived watcher that hands its exit code on, so the outcome is right
    whatever the host does with SIGCHLD (ignoring it, or collecting every child it has); the host's
    signal dispositions are left alone, its memory is not copied, and the handler gets none of its
    open files.

    Thread contract: message thread only (each launch waits for its watcher on a thread of its own).
    Outcomes of launches still running when the launcher is destroyed are never reported, so an owner
    may capture itself in them. */
class DesktopLauncher : private juce::Timer
{
public:
    using Outcome = std::function<void(bool opened)>;

    DesktopLauncher();
    ~DesktopLauncher() override;

    /** Opens a file with the application the desktop associates with its type. */
    void openFile(const juce::File& file, Outcome outcome = {});
    /** Opens the folder that contains a file or folder. */
    void revealInFolder(const juce::File& fileOrFolder, Outcome outcome = {});
    /** Opens an http or https address in the default browser; anything else is refused. */
    void openWebPage(const juce::URL& address, Outcome outcome = {});

    /** The program that opens things; a name is looked up on PATH. */
    static constexpr const char* handlerProgram = "xdg-open";
    /** A handler still running after this long has found its application (some wait for it to close). */
    static constexpr int patienceMs = 10000;
    static constexpr int pollIntervalMs = 50;

private:
    struct Launch;

    void start(const juce::String& target, Outcome outcome);
    void timerCallback() override;

    std::vector<std::unique_ptr<Launch>> launches;
    // Cleared by the destructor: an outcome that destroys the owner stops the outcomes after it.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    JUCE_DECLARE_NON_COPYABLE(DesktopLauncher)
};
} // namespace kestrune
