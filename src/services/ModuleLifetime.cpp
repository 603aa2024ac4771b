/*
 * Pins the shared object holding this code in memory until the process ends and records that it
 * did. keepModuleLoaded works out the answer once: code in the main program counts as pinned;
 * otherwise dladdr finds the module's file, which is reopened with a handle that is never closed.
 * Success sets an atomic flag that moduleIsKeptLoaded reads.
 */
#include "ModuleLifetime.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstdint>

namespace kestrune
{
namespace
{
std::atomic<bool> moduleKeptLoaded{false};

/** True if `address` lies in the main program, which is never unloaded. */
bool isInMainProgram(const void* address) noexcept
{
    struct Search
    {
        uintptr_t address;
        bool found;
    } search{reinterpret_cast<uintptr_t>(address), false};

    // The main program is always the first object listed.
    dl_iterate_phdr(
        [](dl_phdr_info* object, size_t, void* data)
        {
            auto& s = *static_cast<Search*>(data);
            for (int i = 0; i < object->dlpi_phnum; ++i)
            {
                const auto& header = object->dlpi_phdr[i];
                const auto begin = object->dlpi_addr + header.p_vaddr;
                if (header.p_type == PT_LOAD && s.address >= begin && s.address < begin + header.p_memsz)
                    s.found = true;
            }
            // Nonzero stops the walk after the first object, so only the main program's segments
            // are checked.
            return 1;
        },
        &search);
    return search.found;
}
} // namespace

bool keepModuleLoaded() noexcept
{
    // The static runs this once per process; later calls reuse the result, even false.
    static const bool kept = []
    {
        const auto* self = reinterpret_cast<const void*>(&keepModuleLoaded);
        if (isInMainProgram(self))
            return true;

        Dl_info info{};
        // RTLD_NOLOAD maps nothing new, only references the loaded module; RTLD_NODELETE keeps it
        // past every dlclose.
        return dladdr(self, &info) != 0 && info.dli_fname != nullptr &&
               dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();
    if (kept)
        moduleKeptLoaded = true;
    return kept;
}

bool moduleIsKeptLoaded() noexcept
{
    return moduleKeptLoaded;
}
} // namespace kestrune
