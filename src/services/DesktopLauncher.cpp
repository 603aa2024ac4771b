#include "services/DesktopLauncher.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace kestrune
{
struct DesktopLauncher::Launch
{
    pid_t pid = 0;
    juce::uint32 startedMs = 0;
    Outcome outcome;
};

namespace
{
/** Starts the handler with one argument; 0 when it could not be started. posix_spawnp, rather than
    fork and exec by hand, does nothing between the two that could block on a lock another thread of
    the host holds. */
pid_t spawnHandler(const juce::String& target)
{
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return 0;

    // The handler's chatter goes nowhere; it must not write into the host's terminal or log.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    juce::String program(DesktopLauncher::handlerProgram);
    char* argv[] = {const_cast<char*>(program.toRawUTF8()), const_cast<char*>(target.toRawUTF8()), nullptr};

    pid_t pid = 0;
    const auto failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ) != 0;
    posix_spawn_file_actions_destroy(&actions);
    return failed ? 0 : pid;
}

void report(const DesktopLauncher::Outcome& outcome, bool opened)
{
    if (outcome)
        outcome(opened);
}

/** Collects the handlers no launcher waits for any more (its launcher is gone, or its patience ran
    out): an ended child nobody collects stays in the process table for the life of the host.
    Message thread only. */
class HandlerReaper : private juce::Timer, public juce::DeletedAtShutdown
{
public:
    ~HandlerReaper() override { clearSingletonInstance(); }

    void adopt(pid_t pid)
    {
        pids.push_back(pid);
        startTimer(500);
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(HandlerReaper)

private:
    void timerCallback() override
    {
        // Collected now (the pid), or already by someone else (-1): either way no longer ours to wait for.
        pids.erase(std::remove_if(pids.begin(), pids.end(),
                                  [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; }),
                   pids.end());
        if (pids.empty())
            stopTimer();
    }

    std::vector<pid_t> pids;
};

JUCE_IMPLEMENT_SINGLETON(HandlerReaper)
} // namespace

DesktopLauncher::DesktopLauncher() = default;

DesktopLauncher::~DesktopLauncher()
{
    *alive = false;
    stopTimer();
    // Handlers that already ended are collected; the others run on and are collected when they end. A
    // refused launch has no process: waitpid with 0 would collect any child of the host.
    for (auto& launch : launches)
        if (launch->pid > 0 && waitpid(launch->pid, nullptr, WNOHANG) == 0)
            HandlerReaper::getInstance()->adopt(launch->pid);
}

void DesktopLauncher::openFile(const juce::File& file, Outcome outcome)
{
    start(file.getFullPathName(), std::move(outcome));
}

void DesktopLauncher::revealInFolder(const juce::File& fileOrFolder, Outcome outcome)
{
    start(fileOrFolder.getParentDirectory().getFullPathName(), std::move(outcome));
}

void DesktopLauncher::openWebPage(const juce::URL& address, Outcome outcome)
{
    const auto text = address.toString(true);
    const auto isWebAddress = text.startsWithIgnoreCase("https://") || text.startsWithIgnoreCase("http://");
    start(isWebAddress ? text : juce::String(), std::move(outcome));
}

void DesktopLauncher::start(const juce::String& target, Outcome outcome)
{
    // A full path or an address: neither can start with '-' and be read as an option. An empty target
    // is refused; like every other outcome, that is reported from the timer, never from inside the call.
    const auto acceptable = target.startsWithChar('/') || target.containsIgnoreCase("://");

    auto launch = std::make_unique<Launch>();
    launch->pid = acceptable ? spawnHandler(target) : 0;
    launch->startedMs = juce::Time::getMillisecondCounter();
    launch->outcome = std::move(outcome);
    launches.push_back(std::move(launch));
    startTimer(pollIntervalMs);
}

void DesktopLauncher::timerCallback()
{
    // Outcomes may start new launches or destroy this launcher's owner: report after the bookkeeping.
    std::vector<std::pair<Outcome, bool>> finished;

    for (auto it = launches.begin(); it != launches.end();)
    {
        auto& launch = **it;
        bool done = true;
        bool opened = false;

        if (launch.pid != 0)
        {
            int status = 0;
            const auto waited = waitpid(launch.pid, &status, WNOHANG);
            if (waited == 0)
            {
                done = juce::Time::getMillisecondCounter() - launch.startedMs >= (juce::uint32)patienceMs;
                opened = done;
                if (done)
                    HandlerReaper::getInstance()->adopt(launch.pid);
            }
            else
            {
                opened = waited == launch.pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
        }

        if (done)
        {
            finished.emplace_back(std::move(launch.outcome), opened);
            it = launches.erase(it);
        }
        else
        {
            ++it;
        }
    }

    if (launches.empty())
        stopTimer();

    const auto stillAlive = alive;
    for (auto& [outcome, opened] : finished)
        if (*stillAlive)
            report(outcome, opened);
}
} // namespace kestrune
