#include "services/DesktopLauncher.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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
/** Collects a watcher (see startWatcher) that has ended: its pid, 0 while it runs, -1 when it is not
    (or no longer) a child to collect. Watchers end without a signal, so only __WALL waits for them. */
pid_t collect(pid_t pid, int* status)
{
    return waitpid(pid, status, WNOHANG | __WALL);
}

/** The program's path as the shell's search would find it (an empty entry is the current folder), or
    empty when no folder of PATH holds it. */
juce::String findOnPath(const juce::String& program)
{
    const char* path = std::getenv("PATH");
    for (auto folder : juce::StringArray::fromTokens(path != nullptr ? path : "/bin:/usr/bin", ":", ""))
    {
        const auto candidate = (folder.isEmpty() ? juce::String(".") : folder) + "/" + program;
        struct stat info = {};
        if (stat(candidate.toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.toRawUTF8(), X_OK) == 0)
            return candidate;
    }
    return {};
}

constexpr int startFailed = 127;
constexpr size_t stackSize = 64 * 1024;

/** All a watcher needs, made before it exists: it is a copy of this process taken while other threads
    may hold locks, so it calls nothing that allocates or locks. */
struct Watch
{
    const char* program;
    char* const* arguments;
    int devNull;
    sigset_t mask;         // the starting thread's own, for the handler
    char* handlerStackTop; // for the moment between the handler's start and its exec
};

// Neither runs instrumented: they run on stacks of their own in a copy of the process.
__attribute__((no_sanitize("address", "undefined"))) int execHandler(void* data)
{
    const auto& watch = *static_cast<const Watch*>(data);
    sigprocmask(SIG_SETMASK, &watch.mask, nullptr);
    execve(watch.program, watch.arguments, environ);
    _exit(startFailed);
}

/** The watcher: starts the handler as its own child and ends with the handler's exit code, or with 0
    once the handler has run past the launcher's patience (it has found its application; it is left to
    run and is collected by the system when it ends). */
__attribute__((no_sanitize("address", "undefined"))) int watchHandler(void* data)
{
    const auto& watch = *static_cast<const Watch*>(data);

    // Signals stay blocked here (they were before the copy was made). Handlers of the host are not
    // for this copy, and SIGCHLD must not be ignored in it, or the handler's exit code would be lost
    // just as in the host. The handler inherits these dispositions; ignored signals stay ignored.
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
    {
        struct sigaction action = {};
        if (sigaction(signalNumber, nullptr, &action) != 0)
            continue;
        if (signalNumber == SIGCHLD || (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN))
        {
            struct sigaction byDefault = {};
            byDefault.sa_handler = SIG_DFL;
            sigaction(signalNumber, &byDefault, nullptr);
        }
    }

    // The handler's chatter goes nowhere, not into the host's terminal or log; and neither this copy
    // nor the handler keeps any other file of the host open.
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (dup2(watch.devNull, standard) < 0)
            _exit(startFailed);
    close_range(STDERR_FILENO + 1, ~0U, 0);

    // Started as posix_spawn starts a program: sharing this copy's memory until it execs.
    const pid_t handler = clone(execHandler, watch.handlerStackTop, CLONE_VM | CLONE_VFORK | SIGCHLD,
                                const_cast<Watch*>(&watch));
    if (handler <= 0)
        _exit(startFailed);

    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto nanoseconds = [](const timespec& t) { return (long long)t.tv_sec * 1000000000LL + t.tv_nsec; };
    const auto deadline = nanoseconds(now) + DesktopLauncher::patienceMs * 1000000LL;
    const timespec interval = {0, DesktopLauncher::pollIntervalMs * 1000000L};
    for (;;)
    {
        int status = 0;
        const auto waited = waitpid(handler, &status, WNOHANG);
        if (waited == handler)
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : startFailed);
        if (waited < 0)
            _exit(startFailed);
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (nanoseconds(now) >= deadline)
            _exit(0);
        nanosleep(&interval, nullptr);
    }
}

/** Starts the handler with one argument under a watcher; the watcher's pid, or 0 when it could not be
    started. The watcher's exit code is the handler's.

    The handler cannot simply be a child of the host: a host that ignores SIGCHLD has its children
    collected by the kernel the moment they end, their exit codes lost, and a host may as well collect
    every child it has. So the handler is the child of a watcher, a copy of this process whose own
    SIGCHLD is at its default, and the watcher, which never execs, ends without sending a signal: the
    kernel keeps its exit code for the launcher whatever the host does with SIGCHLD, and waiting for
    any child (without __WALL) does not take it. The host's own dispositions are never touched. */
pid_t startWatcher(const juce::String& target)
{
    const auto program = findOnPath(DesktopLauncher::handlerProgram);
    if (program.isEmpty())
        return 0;
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0)
        return 0;

    juce::String name(DesktopLauncher::handlerProgram);
    char* arguments[] = {const_cast<char*>(name.toRawUTF8()), const_cast<char*>(target.toRawUTF8()), nullptr};
    // new[] aligns for any type, and the stacks' size keeps their tops aligned.
    const auto stacks = std::make_unique<char[]>(2 * stackSize);
    Watch watch{program.toRawUTF8(), arguments, devNull, {}, stacks.get() + stackSize};

    // The copy starts with every signal blocked, so no handler of the host runs in it.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &watch.mask);
    const pid_t pid = clone(watchHandler, stacks.get() + 2 * stackSize, 0, &watch); // 0: no signal at its end
    pthread_sigmask(SIG_SETMASK, &watch.mask, nullptr);
    close(devNull);
    return pid > 0 ? pid : 0;
}

void report(const DesktopLauncher::Outcome& outcome, bool opened)
{
    if (outcome)
        outcome(opened);
}

/** Collects the watchers no launcher waits for any more (its launcher is gone, or its patience ran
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
        pids.erase(
            std::remove_if(pids.begin(), pids.end(), [](pid_t pid) { return collect(pid, nullptr) != 0; }),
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
    // Watchers that already ended are collected; the others run on and are collected when they end. A
    // refused launch has no process: waitpid with 0 would collect any child of the host.
    for (auto& launch : launches)
        if (launch->pid > 0 && collect(launch->pid, nullptr) == 0)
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
    launch->pid = acceptable ? startWatcher(target) : 0;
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
            const auto waited = collect(launch.pid, &status);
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
