// A process that starts an update check whose name lookup stalls (see LoopbackOnlyResolver.h), ends
// the instance and exits. Its parent test times how long that takes.
//
//   update_check_exit_child checker <url>       an UpdateChecker of this program
//   update_check_exit_child bundle <module.so>  a processor of the built plug-in, loaded with dlopen
//
// Exit code 0 once the instance is gone and main returns; anything else names the failed step.

#include "LoopbackOnlyResolver.h"

#include "services/UpdateChecker.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

namespace
{
constexpr int lookupStartsMs = 10000;

int runChecker(const char* url)
{
    kestrune::UpdateChecker checker("exit-test", juce::URL(juce::String(url)));
    if (!checker.startThread(juce::Thread::Priority::normal))
        return 3;
    return testresolver::waitUntilLookupHangs(lookupStartsMs) ? 0 : 4;
}

int runBundle(const char* modulePath)
{
    using namespace Steinberg;

    void* module = dlopen(modulePath, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return 5;
    const auto enter = reinterpret_cast<bool (*)(void*)>(dlsym(module, "ModuleEntry"));
    const auto exit = reinterpret_cast<bool (*)()>(dlsym(module, "ModuleExit"));
    const auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(module, "GetPluginFactory"));
    if (enter == nullptr || exit == nullptr || getFactory == nullptr || !enter(module))
        return 6;

    int result = 7;
    if (auto* factory = getFactory())
    {
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info{};
            if (factory->getClassInfo(i, &info) != kResultOk ||
                std::strcmp(info.category, kVstAudioEffectClass) != 0)
                continue;

            // The wrapper makes the processor, and with it the update check, in createInstance.
            void* object = nullptr;
            if (factory->createInstance(info.cid, Vst::IComponent::iid, &object) != kResultOk ||
                object == nullptr)
                break;
            result = testresolver::waitUntilLookupHangs(lookupStartsMs) ? 0 : 4;
            static_cast<Vst::IComponent*>(object)->release();
            break;
        }
        factory->release();
    }

    exit();
    dlclose(module);
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    if (std::strcmp(argv[1], "checker") == 0)
        return runChecker(argv[2]);
    if (std::strcmp(argv[1], "bundle") == 0)
        return runBundle(argv[2]);
    return 2;
}
