// No allocation inside the audio callback: every operator new of this test program is counted while
// the counting flag of the calling thread is up.
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
std::atomic<int> allocations{0};

void* allocate(std::size_t size)
{
    if (counting)
        ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (counting)
        ++allocations;
    const auto a = (std::size_t)alignment;
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return allocateAligned(size, a);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

namespace
{
struct CountScope
{
    CountScope() { counting = true; }
    ~CountScope() { counting = false; }
};

void fill(juce::AudioBuffer<float>& buffer, int offset)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(ch, i, 1.5f * std::sin(0.01f * (float)(offset + i)));
}
} // namespace

TEST(Realtime, ProcessingAllocatesNothingInSteadyState)
{
    BrinzelAudioProcessor processor;
    processor.prepareToPlay(48000.0, 256);
    for (int t = 0; t < 3; ++t)
        processor.waveformProcessor.setTraceWidth(t, 600); // as with the editor open

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> normal(2, 256), longer(2, 1000), tiny(2, 1);
    auto& parameters = processor.valueTreeState;

    // Warm up once, then count.
    fill(normal, 0);
    processor.processBlock(normal, midi);
    allocations = 0;

    for (int block = 0; block < 200; ++block)
    {
        auto& buffer = block % 7 == 0 ? longer : (block % 11 == 0 ? tiny : normal);
        fill(buffer, block * 256);

        CountScope scope;
        // Automation as the wrapper applies it, on the audio thread, before the block.
        parameters.getParameter("threshold")->setValueNotifyingHost((float)(block % 10) / 10.0f);
        parameters.getParameter("shape")->setValueNotifyingHost((float)(block % 5) / 5.0f);
        parameters.getParameter("link")->setValueNotifyingHost(block % 3 == 0 ? 1.0f : 0.0f);
        parameters.getParameter("enable_clipper")->setValueNotifyingHost(block % 13 == 0 ? 0.0f : 1.0f);
        parameters.getParameter("enable")->setValueNotifyingHost(block % 17 == 0 ? 0.0f : 1.0f);

        if (block % 19 == 0)
            processor.processBlockBypassed(buffer, midi);
        else
            processor.processBlock(buffer, midi);
    }

    EXPECT_EQ(allocations.load(), 0);
}

TEST(Realtime, TheCounterSeesAllocations)
{
    allocations = 0;
    {
        CountScope scope;
        auto p = std::make_unique<juce::AudioBuffer<float>>(2, 64);
        juce::String text("not a short string at all, so it must allocate");
        text << "!";
    }
    EXPECT_GE(allocations.load(), 2);
}
