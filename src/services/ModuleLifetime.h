#pragma once

namespace kestrune
{
/** Keeps the module this code is in mapped until the process ends, so that a thread left running in it
    (or in the libraries it loaded) never outlives its code: a reference that is never closed, and no
    unloading even by the host's last dlclose. True once that holds (always, in a main program).
    Thread contract: any thread. */
bool keepModuleLoaded() noexcept;

/** Whether keepModuleLoaded has succeeded in this process. Thread contract: any thread. */
bool moduleIsKeptLoaded() noexcept;
} // namespace kestrune
