// Definitions for the model of a host that keeps its own copies (ArdourModel.h).

#include "ArdourModel.h"

namespace vst3host
{
namespace
{
constexpr int blockSize = 64;
constexpr auto handlerLockTimeout = std::chrono::seconds(5);
} // namespace

ArdourModel::ArdourModel(PluginInstance& instance) : plugin(instance)
{
    programId = plugin.idWithFlag(vst::ParameterInfo::kIsProgramChange);
    for (const auto& info : plugin.parameterInfos())
        if ((info.flags & vst::ParameterInfo::kCanAutomate) != 0 && info.id != programId)
        {
            parameterIds.push_back(info.id);
            shadow[info.id] = plugin.controller->getParamNormalized(info.id);
        }
    readProgramList();

    // The handler takes the host's lock; a call made while the host holds it would never return.
    const auto withHostLock = [this](const char* call, const std::function<void()>& action)
    {
        std::unique_lock<std::timed_mutex> lock(hostLock, std::defer_lock);
        if (!lock.try_lock_for(handlerLockTimeout))
        {
            const std::lock_guard<std::recursive_mutex> guard(copies);
            recordedFaults.push_back(std::string(call) + " waited for the host's lock");
            return;
        }
        action();
    };
    plugin.handler->onRestart = [this, withHostLock](int32 flags)
    {
        if ((flags & vst::kParamValuesChanged) != 0)
            withHostLock("restartComponent", [this] { updateShadowData(); });
    };
    plugin.handler->onProgramListChange = [this, withHostLock]
    {
        withHostLock("notifyProgramListChange",
                     [this]
                     {
                         // Mapped back by the count read when the plug-in was made (VST3Plugin's
                         // parameter_change_handler, PresetChange).
                         const auto value = plugin.controller->getParamNormalized(programId);
                         const auto count = (int)programs.size();
                         const auto program = (int)(value * (count > 1 ? count - 1 : 1));
                         const std::lock_guard<std::recursive_mutex> guard(copies);
                         if (program >= 0 && program < count)
                         {
                             mappedBack.emplace_back(programs[(size_t)program], presetThePluginHas());
                             remembered = program;
                             changedSinceProgram = false;
                         }
                     });
    };
    plugin.handler->onDirty = [this] { changedSinceProgram = true; };
}

ArdourModel::~ArdourModel()
{
    plugin.handler->onRestart = nullptr;
    plugin.handler->onProgramListChange = nullptr;
    plugin.handler->onDirty = nullptr;
}

void ArdourModel::readProgramList()
{
    // Through the component, as Ardour asks it first.
    auto units = plugin.component.query<vst::IUnitInfo>();
    require(bool(units), "IUnitInfo");
    vst::ProgramListInfo list{};
    require(units->getProgramListInfo(0, list) == kResultTrue, "getProgramListInfo");
    programs.clear();
    for (int32 i = 0; i < list.programCount; ++i)
    {
        vst::String128 name{};
        require(units->getProgramName(list.id, i, name) == kResultTrue, "getProgramName");
        programs.push_back(fromVst(name));
    }
}

void ArdourModel::chooseProgram(const juce::String& name)
{
    const auto found = std::find(programs.begin(), programs.end(), name);
    require(found != programs.end(), "a program named " + name.toStdString() + " in the list read");
    chooseProgram((int)std::distance(programs.begin(), found));
}

void ArdourModel::chooseProgram(int program)
{
    require(programId != noParameter, "a program-change parameter");
    const auto count = (int)programs.size();
    const auto value = count > 1 ? (double)program / (count - 1) : (double)program;
    {
        const std::lock_guard<std::timed_mutex> lock(hostLock);
        queue(programId, value);
        plugin.controller->setParamNormalized(programId, value);
    }
    const std::lock_guard<std::recursive_mutex> guard(copies);
    remembered = program;
    changedSinceProgram = false;
}

juce::String ArdourModel::rememberedProgram() const
{
    const std::lock_guard<std::recursive_mutex> guard(copies);
    return remembered >= 0 ? programs[(size_t)remembered] : juce::String();
}

std::vector<std::pair<juce::String, juce::String>> ArdourModel::programsMappedBack() const
{
    const std::lock_guard<std::recursive_mutex> guard(copies);
    return mappedBack;
}

void ArdourModel::setParameter(vst::ParamID id, double normalized)
{
    const std::lock_guard<std::recursive_mutex> guard(copies);
    shadow[id] = normalized;
    marked[id] = true;
    queue(id, normalized);
    changedSinceProgram = true;
}

double ArdourModel::getParameter(vst::ParamID id)
{
    const std::lock_guard<std::recursive_mutex> guard(copies);
    if (marked[id])
    {
        marked[id] = false;
        plugin.controller->setParamNormalized(id, shadow[id]);
    }
    return shadow[id];
}

void ArdourModel::loadState(const std::vector<char>& state)
{
    const std::lock_guard<std::timed_mutex> lock(hostLock);
    auto componentStream = makeHostObject<MemoryStream>(state);
    plugin.component->setState(componentStream.get());
    auto controllerStream = makeHostObject<MemoryStream>(state);
    // Only a controller that says it is in line has its values read here; else the host waits to be told.
    if (plugin.controller->setComponentState(controllerStream.get()) == kResultOk)
        updateShadowData();
}

ArdourModel::Session ArdourModel::save()
{
    Session session;
    session.state = plugin.componentState();
    for (auto id : parameterIds)
        session.values[id] = getParameter(id);
    const std::lock_guard<std::recursive_mutex> guard(copies);
    session.rememberedProgram = remembered;
    return session;
}

void ArdourModel::reopen(const Session& session, const std::function<void()>& meanwhile)
{
    if (session.rememberedProgram >= 0 && programId != noParameter)
    {
        const auto count = (int)programs.size();
        const auto value = count > 1 ? (double)session.rememberedProgram / (count - 1) : 0.0;
        const std::lock_guard<std::timed_mutex> lock(hostLock);
        plugin.controller->setParamNormalized(programId, value);
    }
    {
        const std::lock_guard<std::recursive_mutex> guard(copies);
        for (const auto& [id, value] : session.values)
        {
            shadow[id] = value;
            marked[id] = true;
            queue(id, value);
        }
    }
    if (meanwhile)
        meanwhile();
    loadState(session.state);
    const std::lock_guard<std::recursive_mutex> guard(copies);
    remembered = session.rememberedProgram;
}

void ArdourModel::process()
{
    ParameterChanges in, out;
    {
        const std::lock_guard<std::recursive_mutex> guard(copies);
        for (const auto& [id, value] : queued)
            in.add(id, 0, value);
        queued.clear();
    }
    std::vector<float> left(blockSize), right(blockSize);
    float* channels[] = {left.data(), right.data()};
    require(plugin.processRaw(blockSize, channels, 2, channels, 2, &in, &out) == kResultOk, "process");

    const std::lock_guard<std::recursive_mutex> guard(copies);
    for (auto id : parameterIds)
        if (const auto value = out.lastValueOf(id); value && *value != shadow[id])
        {
            shadow[id] = *value;
            marked[id] = true;
        }
}

std::vector<std::string> ArdourModel::faults() const
{
    const std::lock_guard<std::recursive_mutex> guard(copies);
    return recordedFaults;
}

void ArdourModel::updateShadowData()
{
    const std::lock_guard<std::recursive_mutex> guard(copies);
    for (auto id : parameterIds)
    {
        const auto value = plugin.controller->getParamNormalized(id);
        if (value != shadow[id])
        {
            queue(id, value);
            shadow[id] = value;
            changedSinceProgram = true;
        }
    }
}

void ArdourModel::queue(vst::ParamID id, double value)
{
    const std::lock_guard<std::recursive_mutex> guard(copies);
    queued[id] = value; // the last point of a block is the one the plug-in takes
}

juce::String ArdourModel::presetThePluginHas() const
{
    const auto path = statePresetPath(plugin.componentState());
    return path.isEmpty() ? juce::String("Initial Patch") : juce::File(path).getFileNameWithoutExtension();
}
} // namespace vst3host
