// Whether a shared object is loaded in this process, and waiting for a thread of the module to end:
// for tests that unload the plug-in's module and load it again.
#pragma once

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace testsupport
{
inline bool isLoaded(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    dlclose(handle);
    return true;
}

/** Waits until no thread of this process has this name (as the kernel keeps it, at most 15
    characters); false if one still does after the time-out. */
inline bool noThreadNamed(const std::string& name, int timeoutMs)
{
    const auto shortName = name.substr(0, 15);
    for (int waited = 0;; waited += 10)
    {
        bool found = false;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        {
            std::ifstream comm(task.path() / "comm");
            std::string threadName;
            if (std::getline(comm, threadName) && threadName == shortName)
                found = true;
        }
        if (!found)
            return true;
        if (waited >= timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
} // namespace testsupport
