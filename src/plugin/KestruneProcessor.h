#pragma once

#include "components/Toast.h"
#include "presets/PresetManager.h"
#include "services/KestruneLogger.h"
#include "services/SettingsFile.h"
#include "services/UpdateChecker.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <memory>

namespace kestrune
{
/** The maker's processor base: owns the services every product needs and hands each audio block to
    the product's processAudioBlock().

    Thread contract: construction, destruction, programs and state run on the host's UI thread;
    processBlock on the audio thread; parameterChanged on whichever thread changes a parameter. */
class KestruneProcessor : public juce::AudioProcessor,
                          public juce::AudioProcessorValueTreeState::Listener,
                          public juce::ChangeListener,
                          public PresetHooks
{
public:
    explicit KestruneProcessor(const BusesProperties& buses);
    ~KestruneProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    void releaseResources() override {}
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    //==============================================================================
    // Extension points around every state or preset save and load; empty here.
    void presetStateCreated(juce::ValueTree& state, bool isInitialState) override;
    void stateSaveStarting(bool isPreset, bool isInitialState) override;
    void stateLoadStarting(bool isPreset, bool isInitialState) override;
    void stateSaveFinished(bool isPreset, bool isInitialState) override;
    void stateLoadFinished(bool isPreset, bool isInitialState) override;
    void presetListChanged() override;
    void currentPresetLoaded() override;
    void presetAuthorUsed(const juce::String& author) override;

    virtual void processAudioBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) = 0;
    void parameterChanged(const juce::String& parameterID, float newValue) override;
    virtual void handleChangeMessage(juce::ChangeBroadcaster* source);
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    /** The shared log file, installed as JUCE's logger while at least one processor lives. */
    struct SharedLogger
    {
        SharedLogger();
        ~SharedLogger();
        KestruneLogger logger;
    };

    /** Milliseconds source for the program-change guard; replaceable so tests need not sleep. */
    std::function<juce::uint32()> millisecondCounter = [] { return juce::Time::getMillisecondCounter(); };

    //==============================================================================
    juce::AudioProcessorValueTreeState valueTreeState;
    vexa::ToastManager toastManager;
    PresetManager presetManager;
    juce::CriticalSection stateLock;
    SettingsFile settingsFile;
    std::function<void(juce::ValueTree)> stateLoadCallback;
    juce::uint32 lastStateRestoreTime = 0;
    std::shared_ptr<SharedLogger> sharedLogger;
    juce::StringArray listenedParameterIds;
    std::unique_ptr<UpdateChecker> updateChecker; // null if it could not be made

protected:
    /** Parameter helpers for the derived constructor (before the state tree is assigned). */
    void addParameter(juce::String id, juce::String name, juce::NormalisableRange<float> range,
                      std::function<juce::String(float)> valueToText,
                      std::function<float(const juce::String&)> textToValue, float defaultValue, bool listen);
    void addParameterFloat(juce::String id, juce::String name, float min, float max, float defaultValue,
                           juce::String unit, int decimals, bool listen);
    void addParameterBool(juce::String id, juce::String name, juce::String offText, juce::String onText,
                          bool defaultValue, bool listen);
    /** A value from 0 to 1 shown as a whole percent ("35%"); a typed text reads as a percent too, so that
        "35", "35 %" or "12,5" mean what they would show as (limited to 0 to 100 %). */
    void addParameterPercent(juce::String id, juce::String name, float defaultValue, bool listen);

    /** Removes the listeners the helpers above added. The derived destructor calls it first: a host
        may change a parameter on another thread while the processor is destroyed, and the
        notification must not reach members that are already gone. */
    void removeParameterListeners();

private:
    // The bodies of the program and state calls above, which let no exception reach the host.
    void changeProgram(int index);
    void saveState(juce::MemoryBlock& destData);
    void restoreState(const void* data, int sizeInBytes);

    static std::shared_ptr<SharedLogger> acquireSharedLogger();
    juce::String installationId();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KestruneProcessor)
};
} // namespace kestrune
