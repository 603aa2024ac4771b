/*
 * The product's processor, built on the shared Kestrune base. The constructor registers the
 * parameters, caches their raw atomics, captures the default state for the preset manager and
 * pushes every current value through parameterChanged. prepareToPlay sizes the oversampling, the
 * soft clipper, the bypass delay and the scratch buffer to the announced block size. The audio
 * callback cuts each block into chunks of at most that size and runs them through the clipper
 * chain. parameterChanged turns parameter values into the dB fields and clipper settings that
 * processChunk reads, and processLock keeps it from running during a chunk or a prepare.
 */
#include "PluginProcessor.h"

#include "core/ProductInfo.h"

namespace
{
// Trace indices handed to pushBlock in processChunk.
constexpr int waveformInputTrace = 0;
constexpr int waveformClipperTrace = 1;
constexpr int waveformOutputTrace = 2;

// Theme colour ids of the traces: "warning", "primary" and "text".
constexpr int warningColourId = 0x8000010;
constexpr int primaryColourId = 0x5000000;
constexpr int textColourId = 0x5000005;

// The multiply is skipped only when the gain is exactly 1.
void applyGain(juce::dsp::AudioBlock<float>& block, float gain)
{
    if (gain != 1.0f)
        block.multiplyBy(gain);
}
} // namespace

BrinzelAudioProcessor::BrinzelAudioProcessor()
    : kestrune::KestruneProcessor(BusesProperties()
                                      .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                      .withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    // Built for two channels here, since no bus is prepared yet; prepareToPlay rebuilds it for the
    // real channel count.
    oversampling.setSelectedIndex(2);
    oversampling.rebuild(2);
    // The same at every rate: reported from the start, a host reads it right as it activates the
    // plug-in, before it could hear of a change (one that hands out no run loop never would).
    setLatencySamples((int)oversampling.getLatencyInSamples());

    addParameterBool("enable", "Enabled", "Bypassed", "Enabled", true, false);
    addParameterFloat(ParameterIds::threshold, "Threshold", -18.0f, 0.0f, 0.0f, "dB", 1, true);
    addParameterPercent(ParameterIds::shape, "Shape", 0.0f, true);
    addParameterFloat(ParameterIds::inGain, "In Gain", -18.0f, 18.0f, 0.0f, "dB", 1, true);
    addParameterFloat(ParameterIds::outGain, "Out Gain", -18.0f, 18.0f, 0.0f, "dB", 1, true);
    addParameterBool(ParameterIds::enableClipper, "Enable", "Off", "On", true, true);
    addParameterBool(ParameterIds::link, "Link", "Unlinked", "Linked", false, true);

    // These lookups need the parameters added above; isOn and parameterChanged read the atomics
    // without the value tree.
    enableValue = valueTreeState.getRawParameterValue("enable");
    enableClipperValue = valueTreeState.getRawParameterValue(ParameterIds::enableClipper);
    thresholdValue = valueTreeState.getRawParameterValue(ParameterIds::threshold);
    inGainValue = valueTreeState.getRawParameterValue(ParameterIds::inGain);
    outGainValue = valueTreeState.getRawParameterValue(ParameterIds::outGain);
    linkValue = valueTreeState.getRawParameterValue(ParameterIds::link);

    waveformProcessor.addTrace(warningColourId, 0, 0.0f);
    waveformProcessor.addTrace(primaryColourId, 0, 0.0f);
    waveformProcessor.addTrace(textColourId, 1, 100.0f);

    // restoreState compares a block's tag with this type, and loadPreset compares a preset's type
    // with the same product id.
    valueTreeState.state = juce::ValueTree(kestrune::toProductId(kestrune::productName));
    valueTreeState.state.setProperty("version", kestrune::productVersion, nullptr);

    // The "Initial Patch": the default state, captured for the preset manager.
    stateSaveStarting(true, true);
    // The started save is paired with stateSaveFinished below.
    auto initial = valueTreeState.copyState();
    presetStateCreated(initial, true);
    presetManager.initialState =
        initial.isValid() ? std::shared_ptr<juce::XmlElement>(initial.createXml()) : nullptr;
    stateSaveFinished(true, true);

    if (!presetManager.factoryPresetsFound)
        toastManager.showError("No factory presets found! Please reinstall the plugin.");

    // Seeds inGainDb, thresholdDb, outGainDb, the ceiling and the shape. The shape is only set
    // when its own ID passes through parameterChanged, so this loop is its first setting.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            parameterChanged(ranged->getParameterID(), ranged->convertFrom0to1(ranged->getValue()));
}

BrinzelAudioProcessor::~BrinzelAudioProcessor()
{
    removeParameterListeners(); // before the lock and the clippers that parameterChanged uses go
}

//==============================================================================
void BrinzelAudioProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl(processLock);

    auto* outputBus = getBus(false, 0);
    const int numChannels = outputBus != nullptr ? outputBus->getNumberOfChannels() : 0;

    // At least 1, so that forEachChunk always advances; a chunk size of 0 would never end its
    // loop.
    currentBlockSize = juce::jmax(1, maximumExpectedSamplesPerBlock);
    currentSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;

    metersProcessor.input.prepare(currentSampleRate);
    metersProcessor.output.prepare(currentSampleRate);

    // numChannels is 0 when there is no output bus.
    oversampling.setSelectedIndex(2);
    oversampling.rebuild(numChannels);
    oversampling.prepare(currentBlockSize);

    const double oversampledRate = oversampling.getOversamplingFactor() * currentSampleRate;
    // The soft clipper runs on the upsampled signal. With a factor of 4 at 48000 Hz and 512
    // samples, it is prepared for 192000 Hz and 2048 samples.
    softClipper.prepare({oversampledRate,
                         (juce::uint32)(currentBlockSize * oversampling.getOversamplingFactor()),
                         (juce::uint32)numChannels});
    waveformProcessor.prepare(oversampledRate);

    const int latency = (int)oversampling.getLatencyInSamples();
    // The bypassed signal is delayed by the same latency as the processed path.
    bypassDelay.prepare(numChannels, latency);
    // One chunk's worth of space, which processBypassed fills with copies of the input.
    bypassScratch.setSize(numChannels, currentBlockSize);
    setLatencySamples(latency);
}

void BrinzelAudioProcessor::processAudioBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const juce::ScopedLock sl(processLock);

    juce::dsp::AudioBlock<float> block(buffer);
    if (block.getNumChannels() == 0 || block.getNumSamples() == 0)
        return;

    if (!isOn(enableValue))
    {
        processBypassed(block);
        return;
    }

    // Given the dry input before processChunk replaces the block in place.
    bypassDelay.push(block);
    forEachChunk(block, [this](juce::dsp::AudioBlock<float> chunk) { processChunk(chunk, true); });
}

void BrinzelAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const juce::ScopedLock sl(processLock);

    juce::dsp::AudioBlock<float> block(buffer);
    if (block.getNumChannels() > 0 && block.getNumSamples() > 0)
        processBypassed(block);
}

template <typename ChunkFunction>
void BrinzelAudioProcessor::forEachChunk(juce::dsp::AudioBlock<float> block, ChunkFunction&& function)
{
    // A host may send more than it announced; the oversampling buffers only hold that much.
    const auto chunkSize = (size_t)currentBlockSize;
    // For example, 1200 samples with a block size of 512 give chunks of 512, 512 and 176.
    for (size_t start = 0; start < block.getNumSamples(); start += chunkSize)
        function(block.getSubBlock(start, juce::jmin(chunkSize, block.getNumSamples() - start)));
}

void BrinzelAudioProcessor::processBypassed(juce::dsp::AudioBlock<float> block)
{
    // The chain goes on running on a copy, so that its filters hold the present signal, not what was
    // played before the bypass, when it comes back; meters, traces and the clipper level stay as they were.
    if ((int)block.getNumChannels() == bypassScratch.getNumChannels())
        forEachChunk(
            block,
            [this](juce::dsp::AudioBlock<float> chunk)
            {
                auto copy = juce::dsp::AudioBlock<float>(bypassScratch).getSubBlock(0, chunk.getNumSamples());
                copy.copyFrom(chunk);
                processChunk(copy, false);
            });

    // Still as late as the latency we report, so the host's compensation holds.
    bypassDelay.process(block);
}

void BrinzelAudioProcessor::processChunk(juce::dsp::AudioBlock<float> block, bool feedDisplay)
{
    // Traces are only fed for audible processing, not for the bypass copy.
    const auto trace = [&](int index, const juce::dsp::AudioBlock<float>& audio)
    {
        if (feedDisplay)
            waveformProcessor.pushBlock(index, audio);
    };
    const auto clip = [&](vexa::Saturator& clipper, juce::dsp::AudioBlock<float>& audio)
    {
        const juce::dsp::ProcessContextReplacing<float> context(audio);
        if (feedDisplay)
            clipper.process(context); // the level follower, then the law
        else
            clipper.processBlock(context);
    };

    if (feedDisplay)
        metersProcessor.input.process(block);

    if (isOn(enableClipperValue))
    {
        // Input gain is applied before upsampling, so the soft clipper sees the boosted signal.
        applyGain(block, vexa::decibelsToGain(inGainDb));
        auto up = oversampling.processSamplesUp(block);
        trace(waveformInputTrace, up);
        clip(softClipper, up);
        trace(waveformClipperTrace, up);
        applyGain(up, vexa::decibelsToGain(outGainDb));
        // The downsampled block is what is heard; the hard clipper limits it, and separately the
        // upsampled copy for the output trace.
        oversampling.processSamplesDown(block);
        clip(hardClipper, block);
        clip(hardClipper, up);
        trace(waveformOutputTrace, up);
    }
    else
    {
        // With the clipper off, the block is still up- and downsampled, so the latency is the
        // same; the hard clipper only touches the copy used for the trace.
        auto up = oversampling.processSamplesUp(block);
        trace(waveformInputTrace, up);
        trace(waveformClipperTrace, up);
        oversampling.processSamplesDown(block);
        clip(hardClipper, up);
        trace(waveformOutputTrace, up);
    }

    if (feedDisplay)
        metersProcessor.output.process(block);
}

//==============================================================================
void BrinzelAudioProcessor::parameterChanged(const juce::String& parameterID, float newValue)
{
    const juce::ScopedLock sl(processLock);

    // Every change recomputes all derived values, whichever parameter moved.
    inGainDb = inGainValue->load();
    thresholdDb = thresholdValue->load();
    // Linked, the output gain undoes the threshold: a threshold of -12 dB gives +12 dB out.
    outGainDb = isOn(linkValue) ? -thresholdDb : outGainValue->load();

    // Each setParameter bumps the clipper's version once its fields are stored.
    softClipper.setParameter(0, thresholdDb);

    // A shape of 0.5 maps linearly to 4.5 on the 0 to 9 range; values outside 0 to 1 are clamped
    // first.
    if (parameterID == ParameterIds::shape)
        softClipper.setParameter(
            1,
            juce::NormalisableRange<float>(0.0f, 9.0f).convertFrom0to1(juce::jlimit(0.0f, 1.0f, newValue)));

    // For example, a threshold of -18 dB and +6 dB out give a ceiling of -12 dB. Any sum above 0
    // dB is held at a gain of 1.
    const float ceilingDb = thresholdDb + outGainDb;
    hardClipper.setCeiling(ceilingDb > 0.0f ? 1.0f : vexa::decibelsToGain(ceilingDb));

    // Peak readings restart after every parameter change.
    metersProcessor.resetMaxima();
}
