// A host that keeps its own copy of a plug-in's parameters and program list, modelled on Ardour 7
// (libs/ardour/vst3_plugin.cc and plugin.cc, the same in its current release), for the raw host tests:
// what the plug-in must do so that such a host loads the right preset, keeps the user's sound and
// does not crash.
#pragma once

#include "Vst3TestHost.h"

namespace vst3host
{
/** The rules, as the plug-in meets them:
    - The program names and their count N0 are read once (getProgramListInfo, getProgramName), when
      the host first shows the plug-in's presets, and never again for this instance; a program p is
      chosen by setting the program parameter to p / (N0 - 1), in the controller and as an input change
      of the next process call, with the host's lock held (set_program).
    - notifyProgramListChange is taken for a program change: the program parameter's value is read and
      mapped back by N0 (truncated), and that program shown and remembered as loaded.
    - Every parameter has a copy of the host's (its "shadow"): a value the host sets goes into the copy
      and the next process call, and is marked, and a marked copy is pushed into the controller when
      the host next reads the parameter (get_parameter). Output changes of a process call update the
      copies (and mark them). restartComponent(kParamValuesChanged) reads the controller's values into
      the copies and queues each changed one for the next process call (update_shadow_data); so does
      loading a state of the host's own when the controller answers setComponentState with kResultOk.
    - The handler takes the host's lock (it is held around the host's calls that change programs or
      state): a call from inside one of those never returns, which is recorded instead.
    - The host calls itself "Ardour".
    Used on the host's thread (the test's); the handler's calls may come from anywhere. */
class ArdourModel
{
public:
    static constexpr const char* hostName = "Ardour";

    /** What a saved session holds of the plug-in. */
    struct Session
    {
        std::vector<char> state;               // the plug-in's component state
        std::map<vst::ParamID, double> values; // the host's copies ("Port" values)
        int rememberedProgram = -1;            // its index in the host's list (last-preset-uri)
    };

    /** Takes over the instance's component handler's notices; the instance must be made with the host
        name above. Reads the program list, as the host does when it first lists the presets. */
    explicit ArdourModel(PluginInstance& instance);
    ~ArdourModel();

    ArdourModel(const ArdourModel&) = delete;
    ArdourModel& operator=(const ArdourModel&) = delete;

    /** The program names as read, in order. */
    const std::vector<juce::String>& programList() const { return programs; }

    /** set_program for the program of this name in the list read, which is then remembered as loaded. */
    void chooseProgram(const juce::String& name);
    void chooseProgram(int program);

    /** The program shown and remembered as loaded, or empty for none. */
    juce::String rememberedProgram() const;

    /** Whether the host shows the remembered program as changed: a parameter changed, or the plug-in
        reported itself dirty, since the host loaded it. */
    bool rememberedProgramChanged() const { return changedSinceProgram.load(); }

    /** The programs notifyProgramListChange mapped back to, each with the name of the preset the plug-in
        had at the time: never another one. */
    std::vector<std::pair<juce::String, juce::String>> programsMappedBack() const;

    /** set_parameter and get_parameter. */
    void setParameter(vst::ParamID id, double normalized);
    double getParameter(vst::ParamID id);

    /** Loads a state of the host's own (its preset file, or a saved session's), its lock held. */
    void loadState(const std::vector<char>& state);

    /** What saving the session writes. */
    Session save();

    /** Reopens a saved session in this (fresh) instance, as Ardour's set_state does: the remembered
        program set through the controller first, then the saved values into the copies, then the
        state. `meanwhile` runs before the state (the host's other work). */
    void reopen(const Session& session, const std::function<void()>& meanwhile = {});

    /** One process call of a block: queued changes in, output changes into the copies. The instance
        must be active. */
    void process();

    /** The calls the handler could not serve: made while the host's lock was held. */
    std::vector<std::string> faults() const;

private:
    void readProgramList();
    void updateShadowData();
    void queue(vst::ParamID id, double value);
    juce::String presetThePluginHas() const;

    PluginInstance& plugin;
    vst::ParamID programId = noParameter;
    std::vector<vst::ParamID> parameterIds; // automatable, not the program
    std::vector<juce::String> programs;

    mutable std::recursive_mutex copies; // the copies and the queue: the handler may call from anywhere
    std::map<vst::ParamID, double> shadow;
    std::map<vst::ParamID, bool> marked;
    std::map<vst::ParamID, double> queued;
    int remembered = -1;
    std::vector<std::pair<juce::String, juce::String>> mappedBack;
    std::vector<std::string> recordedFaults;

    std::atomic<bool> changedSinceProgram{false};
    std::timed_mutex hostLock;
};
} // namespace vst3host
