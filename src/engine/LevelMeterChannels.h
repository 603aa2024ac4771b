#pragma once

#include <juce_dsp/juce_dsp.h>
#include <atomic>

namespace vexa::temp
{
/** One measuring channel: smoothed peak, held peak, RMS window sums and maxima.

    Thread contract: the audio thread runs process(); the editor's timers read every public field and
    write rms/maxRms and zero the others; the processor's parameter handler zeroes the maxima. The
    shared fields are relaxed atomics, each stored whole; `ring` and the follower states belong to the
    audio thread and to prepare(). */
class LevelMeterProcessor
{
public:
    void prepare(double sampleRate);
    void process(const juce::dsp::AudioBlock<float>& block);
    void resetMaxima();

    std::atomic<double> peak{0.0};
    std::atomic<double> rms{0.0};
    std::atomic<double> heldPeak{0.0};
    std::atomic<double> maxPeak{0.0};
    std::atomic<double> maxRms{0.0};
    std::atomic<float> sumSquares{0.0f};
    std::atomic<float> maxSumSquares{0.0f};

    int getWindowLength() const { return windowLength.load(std::memory_order_relaxed); }

    /** Runs two channels in one loop, so that their sample-by-sample followers overlap. */
    static void processPair(LevelMeterProcessor& first, const float* firstSamples,
                            LevelMeterProcessor& second, const float* secondSamples, size_t numSamples);

private:
    // What the audio thread carries from sample to sample (and the constants it needs).
    struct Follower
    {
        void step(float x, float* squares);

        float peakEnvelope = 0.0f;
        float peakCoefficient = 0.0f;
        float holdValue = 0.0f;
        float holdCoefficient = 0.0f;
        int holdSamples = 0;
        int holdCounter = 0;
        int windowLength = 0;
        float runningSumSquares = 0.0f;
        int ringIndex = 0;
        int resumInterval = 0;
        int resumCounter = 0;
        float blockMaxPeak = 0.0f;
        float blockMaxSum = 0.0f;
    };

    void publish(const Follower& f);

    Follower follower;
    juce::Array<float> ring;
    std::atomic<int> windowLength{0}; // the follower's, for readers on other threads
};

/** Two channels: mono blocks feed both, stereo blocks one each, any other width neither. */
struct StereoLevelMeterProcessor
{
    void prepare(double sampleRate);
    void process(const juce::dsp::AudioBlock<float>& block);
    void resetMaxima();

    LevelMeterProcessor left, right;
};

/** The input pair and the output pair of a processor. */
struct InputOutputMeterProcessor
{
    void resetMaxima();

    StereoLevelMeterProcessor input, output;
};
} // namespace vexa::temp
