#pragma once

#include "KestruneProcessor.h"
#include "components/StereoLevelMeters.h"
#include "engine/BypassDelay.h"
#include "engine/Saturator.h"
#include "engine/SwitchableOversampling.h"
#include "components/WaveformGraph.h"

/** The product's processor: input gain, 4x oversampled soft-knee clipper, output gain (or link),
    downsampling and the ceiling, with meters and waveform traces for the editor.

    Thread contract: processLock serialises the audio callback, prepareToPlay and parameterChanged;
    the editor reads the meter channels and the soft clipper without it (relaxed atomics) and the
    traces under their own lock. */
class BrinzelAudioProcessor : public kestrune::KestruneProcessor
{
public:
    BrinzelAudioProcessor();
    ~BrinzelAudioProcessor() override;

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processAudioBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using kestrune::KestruneProcessor::processBlockBypassed;
    void parameterChanged(const juce::String& parameterID, float newValue) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    vexa::WaveformGraph::Processor waveformProcessor;
    vexa::temp::InputOutputMeters::Processor metersProcessor;
    vexa::SoftClipper softClipper;

private:
    template <typename ChunkFunction>
    void forEachChunk(juce::dsp::AudioBlock<float> block, ChunkFunction&& function);
    void processChunk(juce::dsp::AudioBlock<float> block, bool feedDisplay);
    void processBypassed(juce::dsp::AudioBlock<float> block);
    bool isOn(const std::atomic<float>* rawValue) const { return juce::roundToInt(rawValue->load()) != 0; }

    juce::CriticalSection processLock;
    vexa::SwitchableOversampling oversampling;
    vexa::HardClipper hardClipper;
    vexa::BypassDelay bypassDelay;
    juce::AudioBuffer<float> bypassScratch;
    float thresholdDb = 0.0f;
    float inGainDb = 0.0f;
    float outGainDb = 0.0f;
    double currentSampleRate = 44100.0;
    int currentBlockSize = 512;

    std::atomic<float>* enableValue = nullptr;
    std::atomic<float>* enableClipperValue = nullptr;
    std::atomic<float>* thresholdValue = nullptr;
    std::atomic<float>* inGainValue = nullptr;
    std::atomic<float>* outGainValue = nullptr;
    std::atomic<float>* linkValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BrinzelAudioProcessor)
};
