#include "services/DesktopLauncher.h"

#include "ModuleLifetime.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kestrune
{
namespace
{
constexpr int startFailed = 127;
constexpr int stillRunning = -1;
constexpr size_t stackSize = 64 * 1024;

/** One launch: what its handler and watcher need, all made before they exist, and its outcome. Shared
    by the launcher (message thread) and the thread that starts the watcher and collects it. */
struct Job
{
    Job(std::string handlerPath, std::string targetText)
        : program(std::move(handlerPath)), name(DesktopLauncher::handlerProgram),
          target(std::move(targetText))
    {
        arguments = {name.data(), target.data(), nullptr};
    }
    ~Job()
    {
        if (devNull >= 0)
            close(devNull);
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    std::string program, name, target;
    std::vector<char*> arguments;
    int devNull = -1;
    int highestFile = 1024; // the host's limit of open files, for kernels without close_range
    sigset_t mask{};        // the launching thread's, for the handler
    std::unique_ptr<char[]> stacks = std::make_unique<char[]>(2 * stackSize);
    std::atomic<int> exitCode{stillRunning}; // the watcher's, which is the handler's
};

/** The program's path as the shell's search would find it (an empty entry is the current folder), or
    empty when no folder of PATH holds it. */
std::string findOnPath(const juce::String& program)
{
    const char* path = std::getenv("PATH");
    for (auto folder : juce::StringArray::fromTokens(path != nullptr ? path : "/bin:/usr/bin", ":", ""))
    {
        const auto candidate = (folder.isEmpty() ? juce::String(".") : folder) + "/" + program;
        struct stat info = {};
        if (stat(candidate.toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.toRawUTF8(), X_OK) == 0)
            return candidate.toStdString();
    }
    return {};
}

//==============================================================================
// The watcher and the handler run in this process's memory (as posix_spawn's child does until it
// execs), on stacks of their own, while the thread that started the watcher waits: they make system
// calls only, nothing that allocates, locks or is instrumented, and no library state changes but the
// waiting thread's errno.

/** The kernel's own sigaction record (what rt_sigaction reads and writes). */
struct KernelSignalAction
{
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    unsigned long mask;
};
constexpr long kernelMaskBytes = sizeof(unsigned long);

[[noreturn]] __attribute__((no_sanitize("address", "undefined"))) void endWith(int code)
{
    syscall(SYS_exit_group, code);
    __builtin_unreachable();
}

__attribute__((no_sanitize("address", "undefined"))) int execHandler(void* data)
{
    const auto& job = *static_cast<const Job*>(data);
    syscall(SYS_rt_sigprocmask, SIG_SETMASK, &job.mask, nullptr, kernelMaskBytes);
    syscall(SYS_execve, job.program.c_str(), job.arguments.data(), environ);
    endWith(startFailed);
}

__attribute__((no_sanitize("address", "undefined"))) long long nanosecondsNow()
{
    timespec now = {};
    syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

/** The watcher: starts the handler as its own child and ends with the handler's exit code, or with 0
    once the handler has run past the launcher's patience (it has found its application; it is left to
    run and is collected by the system when it ends). */
__attribute__((no_sanitize("address", "undefined"))) int watchHandler(void* data)
{
    auto& job = *static_cast<Job*>(data);

    // A copy of the host's signal dispositions of its own (no CLONE_SIGHAND): the host's handlers are
    // not for this process, and its SIGCHLD must not be ignored, or the handler's exit code would be
    // lost just as in the host. The handler inherits these; ignored signals stay ignored. Every signal
    // stays blocked here, as the starting thread blocked them.
    for (int signalNumber = 1; signalNumber <= 64; ++signalNumber)
    {
        KernelSignalAction action = {};
        if (syscall(SYS_rt_sigaction, signalNumber, nullptr, &action, kernelMaskBytes) != 0)
            continue;
        if (signalNumber == SIGCHLD || (action.handler != SIG_DFL && action.handler != SIG_IGN))
        {
            KernelSignalAction byDefault = {};
            byDefault.handler = SIG_DFL;
            syscall(SYS_rt_sigaction, signalNumber, &byDefault, nullptr, kernelMaskBytes);
        }
    }

    // A copy of the host's files of its own too (no CLONE_FILES). The handler's chatter goes nowhere,
    // not into the host's terminal or log; and neither this process nor the handler keeps any other
    // file of the host open.
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (syscall(SYS_dup2, job.devNull, standard) < 0)
            endWith(startFailed);
    if (syscall(SYS_close_range, STDERR_FILENO + 1, ~0U, 0) != 0)
        for (int file = STDERR_FILENO + 1; file < job.highestFile; ++file)
            syscall(SYS_close, file);

    const pid_t handler =
        clone(execHandler, job.stacks.get() + stackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, data);
    if (handler <= 0)
        endWith(startFailed);

    const auto deadline = nanosecondsNow() + DesktopLauncher::patienceMs * 1000000LL;
    const timespec interval = {0, DesktopLauncher::pollIntervalMs * 1000000L};
    for (;;)
    {
        int status = 0;
        const auto waited = syscall(SYS_wait4, handler, &status, WNOHANG, nullptr);
        if (waited == handler)
            endWith(WIFEXITED(status) ? WEXITSTATUS(status) : startFailed);
        if (waited < 0)
            endWith(startFailed);
        if (nanosecondsNow() >= deadline)
            endWith(0);
        syscall(SYS_nanosleep, &interval, nullptr);
    }
}

/** Runs on a thread of its own: starts the watcher and waits until it has ended, then collects it and
    keeps its exit code in the job.

    The handler cannot simply be a child of the host: a host that ignores SIGCHLD has its children
    collected by the kernel the moment they end, their exit codes lost, and a host may as well collect
    every child it has. So the handler is the child of a watcher whose own SIGCHLD is at its default.
    The watcher never execs, so it ends without sending a signal (an exec would reset that): the kernel
    keeps its exit code whatever the host does with SIGCHLD, and waiting for any child (without __WALL)
    does not take it. It shares this process's memory rather than copying it, as a fork would, which
    would make every thread of the host, the audio thread included, fault on each page it writes while
    the copy lives; and this thread, whose stack and errno the watcher borrows, waits meanwhile. */
void runWatcher(Job& job) noexcept
{
    juce::Thread::setCurrentThreadName("Desktop Launcher");

    // The watcher starts with every signal blocked, so no handler of the host runs in it; the handler
    // gets this thread's mask back, which is the launching thread's.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &job.mask);
    const pid_t watcher = clone(watchHandler, job.stacks.get() + 2 * stackSize, CLONE_VM | CLONE_VFORK, &job);

    int status = 0;
    const bool collected = watcher > 0 && waitpid(watcher, &status, __WALL) == watcher;
    job.exitCode = collected && WIFEXITED(status) ? WEXITSTATUS(status) : startFailed;
}

/** A job for the handler with this one argument, or null when there is no handler to start. */
std::shared_ptr<Job> makeJob(const juce::String& target)
{
    auto program = findOnPath(DesktopLauncher::handlerProgram);
    if (program.empty())
        return nullptr;

    auto job = std::make_shared<Job>(std::move(program), target.toStdString());

    // Above the standard files, which the watcher points at it: a host may have one of them closed.
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    job->devNull = devNull > STDERR_FILENO ? devNull : fcntl(devNull, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (devNull >= 0 && devNull <= STDERR_FILENO)
        close(devNull);
    if (job->devNull < 0)
        return nullptr;

    rlimit files = {};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        job->highestFile = (int)std::min<rlim_t>(files.rlim_cur, 1 << 20);
    return job;
}

void report(const DesktopLauncher::Outcome& outcome, bool opened)
{
    if (outcome)
        outcome(opened);
}
} // namespace

//==============================================================================
struct DesktopLauncher::Launch
{
    std::shared_ptr<Job> job; // null for a launch that was refused or could not start
    std::thread thread;
    juce::uint32 startedMs = 0;
    Outcome outcome;

    /** Joins a thread that has finished (at once), or lets one still waiting for its watcher run on:
        it holds its job, and the module stays loaded while it runs, or this waits for it. */
    void release()
    {
        if (!thread.joinable())
            return;
        if (job->exitCode != stillRunning || !keepModuleLoaded())
            thread.join();
        else
            thread.detach();
    }
};

DesktopLauncher::DesktopLauncher() = default;

DesktopLauncher::~DesktopLauncher()
{
    *alive = false;
    stopTimer();
    for (auto& launch : launches)
        launch->release();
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
    launch->job = acceptable ? makeJob(target) : nullptr;
    if (launch->job != nullptr)
    {
        try
        {
            launch->thread = std::thread([job = launch->job] { runWatcher(*job); });
        }
        catch (...)
        {
            launch->job = nullptr; // no thread: the launch fails like one without a handler
        }
    }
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
        const auto exitCode = launch.job != nullptr ? launch.job->exitCode.load() : (int)startFailed;

        // The watcher gives up at its patience with success; a moment later, so does the launcher.
        const bool pastPatience = juce::Time::getMillisecondCounter() - launch.startedMs >=
                                  (juce::uint32)(patienceMs + 10 * pollIntervalMs);
        if (exitCode == stillRunning && !pastPatience)
        {
            ++it;
            continue;
        }

        launch.release();
        finished.emplace_back(std::move(launch.outcome), exitCode == 0 || exitCode == stillRunning);
        it = launches.erase(it);
    }

    if (launches.empty())
        stopTimer();

    const auto stillAlive = alive;
    for (auto& [outcome, opened] : finished)
        if (*stillAlive)
            report(outcome, opened);
}
} // namespace kestrune
