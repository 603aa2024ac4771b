#include "Saturator.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

namespace vexa
{
void Saturator::prepare(const juce::dsp::ProcessSpec& spec)
{
    prepareInternal(spec);
    bumpVersion();
}

void Saturator::prepareInternal(const juce::dsp::ProcessSpec& spec)
{
    updateParameters();
    level.store(0.0f, std::memory_order_relaxed);
    releaseCoefficient = (float)std::pow(0.01, 1.0 / ((double)releaseMs * spec.sampleRate * 0.001));
}

void Saturator::process(const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& block = context.getOutputBlock();
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    if (numChannels > 0 && numSamples > 0)
    {
        // Instant attack, exponential release; only the first two channels feed the level.
        const float* left = block.getChannelPointer(0);
        const float* right = numChannels > 1 ? block.getChannelPointer(1) : nullptr;
        const auto magnitude = [&](size_t i)
        { return right != nullptr ? std::max(std::abs(left[i]), std::abs(right[i])) : std::abs(left[i]); };

        const float c = releaseCoefficient;
        float envelope = level.load(std::memory_order_relaxed);
        if (c == 0.0f)
        {
            envelope = magnitude(numSamples - 1); // without release the level is the last magnitude
        }
        else
        {
            // Each sample maps the envelope e to max(m, c e + (1 - c) m): an attack to m or a release
            // toward it. Such maps compose into the same shape, max(p, k e + q), so the second half of
            // the block is composed while the first half runs: two independent chains instead of one.
            const size_t half = numSamples / 2;
            float p = 0.0f, k = 1.0f, q = 0.0f; // identity for envelopes >= 0
            for (size_t i = 0; i < half; ++i)
            {
                const float m = magnitude(i), m2 = magnitude(half + i);
                envelope = std::max(m, envelope * c + m * (1.0f - c));
                const float b2 = m2 * (1.0f - c);
                p = std::max(m2, p * c + b2);
                k *= c;
                q = q * c + b2;
            }
            envelope = std::max(p, k * envelope + q);
            for (size_t i = 2 * half; i < numSamples; ++i)
            {
                const float m = magnitude(i);
                envelope = std::max(m, envelope * c + m * (1.0f - c));
            }
        }

        level.store(envelope, std::memory_order_relaxed);
    }

    processBlock(context);
}

void Saturator::bumpVersion()
{
    // Release: whoever reads the new version also reads every field stored before it.
    const int v = version.load(std::memory_order_relaxed);
    version.store(v == 1000 ? 0 : v + 1, std::memory_order_release);
}

//==============================================================================
void SoftClipper::setParameter(int index, float value)
{
    if (index == 0)
        thresholdDb.store(value, std::memory_order_relaxed);
    else if (index == 1)
        softnessDb.store(value, std::memory_order_relaxed);

    updateParameters();
    bumpVersion();
}

void SoftClipper::updateParameters()
{
    const float t = thresholdDb.load(std::memory_order_relaxed);
    const float w = softnessDb.load(std::memory_order_relaxed);
    const float low = t - w;
    const float high = t + w;
    kneeLowDb.store(low, std::memory_order_relaxed);
    kneeHighDb.store(high, std::memory_order_relaxed);

    // Below -100 dB the law clamps the level, so the linear shortcuts would not be exact there.
    kneeLowGain.store(low > -100.0f ? (float)std::pow(10.0, low / 20.0) : 0.0f, std::memory_order_relaxed);
    kneeHighGain.store(high > -100.0f ? (float)std::pow(10.0, high / 20.0) : 0.0f, std::memory_order_relaxed);
    thresholdGain.store(decibelsToGain(t), std::memory_order_relaxed);
}

float SoftClipper::processSample(float x) const
{
    const float t = thresholdDb.load(std::memory_order_relaxed);
    const float w = softnessDb.load(std::memory_order_relaxed);
    const float low = kneeLowDb.load(std::memory_order_relaxed);
    const float high = kneeHighDb.load(std::memory_order_relaxed);

    const float magnitude = std::abs(x);
    float c = -100.0f;
    if (magnitude > 0.0f)
    {
        c = (float)(20.0 * std::log10((double)magnitude));
        if (!(c > -100.0f))
            c = -100.0f;
    }

    float g;
    if (c <= low)
        g = 0.0f;
    else if (c < high)
    {
        const float k = (c - t + w) / w;
        g = -w * k * k * 0.25f;
    }
    else
        g = t - c;

    if (!(g > -100.0f))
        return 0.0f;
    return g == 0.0f ? x : x * std::pow(10.0f, g * 0.05f);
}

namespace
{
// The knee law without a logarithm call per sample, four samples at a time (SSE2, always present on
// x86-64). log2 comes from the exponent bits and an atanh series on the mantissa folded into
// [sqrt(1/2), sqrt(2)) (error below 1e-9); 2^f from the bits of round(f) times a series for
// e^(r ln 2), |r| <= 1/2 (error below 2e-7). Below the knee the gain is exactly 0 dB and above it the
// level is held at T, so those samples are selected exactly; all branches are computed and masked.
struct KneeConstants
{
    __m128 low, kneeWidth, lowGain, highGain, ceiling, mutingGain, inverseKneeWidth;
};

inline __m128 select(__m128 mask, __m128 ifTrue, __m128 ifFalse)
{
    return _mm_or_ps(_mm_and_ps(mask, ifTrue), _mm_andnot_ps(mask, ifFalse));
}

inline __m128 log2Approx(__m128 a)
{
    const __m128i bits = _mm_castps_si128(a);
    __m128 exponent = _mm_cvtepi32_ps(
        _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(0xff)), _mm_set1_epi32(127)));
    __m128 m = _mm_castsi128_ps(
        _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007fffff)), _mm_set1_epi32(0x3f800000)));
    const __m128 fold = _mm_cmpgt_ps(m, _mm_set1_ps(1.41421356f));
    m = select(fold, _mm_mul_ps(m, _mm_set1_ps(0.5f)), m);
    exponent = _mm_add_ps(exponent, _mm_and_ps(fold, _mm_set1_ps(1.0f)));

    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 s = _mm_div_ps(_mm_sub_ps(m, one), _mm_add_ps(m, one));
    const __m128 s2 = _mm_mul_ps(s, s);
    __m128 series = _mm_set1_ps(2.0f / 9.0f);
    for (const float k : {2.0f / 7.0f, 2.0f / 5.0f, 2.0f / 3.0f, 2.0f})
        series = _mm_add_ps(_mm_mul_ps(series, s2), _mm_set1_ps(k));
    // The series is ln(m); 1/ln(2) turns it into octaves.
    return _mm_add_ps(exponent, _mm_mul_ps(_mm_mul_ps(series, s), _mm_set1_ps(1.44269504f)));
}

inline __m128 exp2Approx(__m128 f)
{
    const __m128i whole = _mm_cvtps_epi32(f); // round to nearest
    const __m128 y = _mm_mul_ps(_mm_sub_ps(f, _mm_cvtepi32_ps(whole)), _mm_set1_ps(0.693147181f));
    __m128 poly = _mm_set1_ps(1.0f / 720.0f);
    for (const float k : {1.0f / 120.0f, 1.0f / 24.0f, 1.0f / 6.0f, 0.5f, 1.0f, 1.0f})
        poly = _mm_add_ps(_mm_mul_ps(poly, y), _mm_set1_ps(k));
    const __m128 scale = _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(whole, _mm_set1_epi32(127)), 23));
    return _mm_mul_ps(poly, scale);
}

inline __m128 softKnee(__m128 x, const KneeConstants& k)
{
    constexpr float dBPerOctave = 6.02059991f;   // 20 log10(2)
    constexpr float octavesPerDb = 0.166096405f; // log2(10) / 20
    const __m128 signMask = _mm_set1_ps(-0.0f);
    const __m128 a = _mm_andnot_ps(signMask, x);

    // Held at T with the sign of x; the law mutes what lies 100 dB or more above the threshold.
    const __m128 held =
        _mm_andnot_ps(_mm_cmpge_ps(a, k.mutingGain), _mm_or_ps(_mm_and_ps(x, signMask), k.ceiling));
    const __m128 below = _mm_cmplt_ps(a, k.lowGain);
    const __m128 above = _mm_cmpgt_ps(a, k.highGain);
    const __m128 outside = select(below, x, held);

    // Quiet and loud passages often have no sample in the knee: then no logarithm is needed at all.
    if (_mm_movemask_ps(_mm_or_ps(below, above)) == 0xf)
        return outside;

    const __m128 c = _mm_max_ps(_mm_mul_ps(log2Approx(a), _mm_set1_ps(dBPerOctave)), _mm_set1_ps(-100.0f));
    // Within the knee the level lies between its bounds; the logarithm's error may put it a little
    // outside, which a narrow knee would magnify by 1 / (4 W).
    const __m128 over = _mm_min_ps(_mm_max_ps(_mm_sub_ps(c, k.low), _mm_setzero_ps()), k.kneeWidth);
    const __m128 kneeGainDb =
        _mm_mul_ps(_mm_sub_ps(_mm_setzero_ps(), _mm_mul_ps(over, over)), k.inverseKneeWidth);
    const __m128 inKnee = _mm_mul_ps(x, exp2Approx(_mm_mul_ps(kneeGainDb, _mm_set1_ps(octavesPerDb))));

    return select(_mm_or_ps(below, above), outside, inKnee);
}
} // namespace

void SoftClipper::processBlock(const juce::dsp::ProcessContextReplacing<float>& context)
{
    const float t = thresholdDb.load(std::memory_order_relaxed);
    const float w = softnessDb.load(std::memory_order_relaxed);
    const float low = kneeLowDb.load(std::memory_order_relaxed);
    const float lowGain = kneeLowGain.load(std::memory_order_relaxed);
    const float highGain = kneeHighGain.load(std::memory_order_relaxed);

    // Below -100 dB the law clamps the level, where the linear shortcuts are not exact: use the law.
    if (!(lowGain > 0.0f && highGain > 0.0f && low == t - w))
    {
        applyToBlock(context, [this](float x) { return processSample(x); });
        return;
    }

    // A knee so narrow that 1 / (4 W) overflows changes no gain a float can show: treat it as hard.
    const float inverseKneeWidth = w > 0.0f ? 1.0f / (4.0f * w) : 0.0f;
    const KneeConstants k{_mm_set1_ps(low),
                          _mm_set1_ps(2.0f * w),
                          _mm_set1_ps(lowGain),
                          _mm_set1_ps(highGain),
                          _mm_set1_ps(thresholdGain.load(std::memory_order_relaxed)),
                          _mm_set1_ps((float)std::pow(10.0, ((double)t + 100.0) / 20.0)),
                          _mm_set1_ps(std::isfinite(inverseKneeWidth) ? inverseKneeWidth : 0.0f)};

    auto& block = context.getOutputBlock();
    const size_t numSamples = block.getNumSamples();
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        float* samples = block.getChannelPointer(ch);
        size_t i = 0;
        for (; i + 4 <= numSamples; i += 4)
            _mm_storeu_ps(samples + i, softKnee(_mm_loadu_ps(samples + i), k));

        if (i < numSamples) // the last few samples, through the same arithmetic
        {
            alignas(16) float tail[4] = {};
            std::copy(samples + i, samples + numSamples, tail);
            _mm_store_ps(tail, softKnee(_mm_load_ps(tail), k));
            std::copy(tail, tail + (numSamples - i), samples + i);
        }
    }
}

//==============================================================================
void HardClipper::setParameter(int index, float value)
{
    if (index == 0)
        setCeiling(decibelsToGain(value));
    else
        bumpVersion();
}

void HardClipper::setCeiling(float linearGain)
{
    ceiling.store(linearGain, std::memory_order_relaxed);
    bumpVersion();
}

float HardClipper::processSample(float x) const
{
    const float c = ceiling.load(std::memory_order_relaxed);
    return x < -c ? -c : std::min(x, c);
}

void HardClipper::processBlock(const juce::dsp::ProcessContextReplacing<float>& context)
{
    const float c = ceiling.load(std::memory_order_relaxed);
    applyToBlock(context, [c](float x) { return x < -c ? -c : std::min(x, c); });
}
} // namespace vexa
