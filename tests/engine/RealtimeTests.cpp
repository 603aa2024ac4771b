// No allocation, no release and no log line inside the audio callback. The program counts the
// allocator calls of a thread only while that thread counts (support/AllocationCounter.h): the update
// checker and JUCE's threads never disturb the count.
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/MessageThreadIdLock.h"
#include "support/RecordingLogger.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <cstdlib>
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace
{
using testsupport::AllocationCountScope;

/** Records the lines written from a counting thread; lines of other threads are dropped. */
class RecordingLogger : public testsupport::RecordingLogger
{
public:
    void logMessage(const juce::String& message) override
    {
        if (!testsupport::isCountingAllocations())
            return;
        const AllocationCountScope paused(false); // storing the line allocates; not the audio path's doing
        testsupport::RecordingLogger::logMessage(message);
    }
};

void fill(juce::AudioBuffer<float>& buffer, int offset)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(ch, i, 1.5f * std::sin(0.01f * (float)(offset + i)));
}

/** Runs 200 blocks through the processor on a thread of its own, as a host's audio thread does;
    `automate` sets parameters before each block, as the wrapper applies automation. Counts that
    thread's allocator calls after a first block, while this thread runs the message loop as a host's
    message thread does. */
testsupport::AllocatorCalls processOnAnAudioThread(BrinzelAudioProcessor& processor,
                                                   const std::function<void(int block)>& automate)
{
    testsupport::pump();
    testsupport::AllocatorCalls calls{-1, -1, {}};
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            juce::MidiBuffer midi;
            juce::AudioBuffer<float> buffer(2, 256);
            fill(buffer, 0);
            processor.processBlock(buffer, midi);
            testsupport::resetAllocatorCalls();
            {
                const AllocationCountScope scope;
                for (int block = 0; block < 200; ++block)
                {
                    fill(buffer, block * 256);
                    automate(block);
                    processor.processBlock(buffer, midi);
                }
            }
            calls = testsupport::allocatorCalls();
            done = true;
        });
    testsupport::pumpUntil([&done] { return done.load(); });
    audio.join();
    return calls;
}

/** Prepares the processor and makes its editor, as a host does before it shows the editor in a window;
    null if the editor made is not the plug-in's own. */
std::unique_ptr<BrinzelAudioProcessorEditor> prepareWithEditor(BrinzelAudioProcessor& processor)
{
    processor.prepareToPlay(48000.0, 256);
    std::unique_ptr<juce::AudioProcessorEditor> made(processor.createEditor());
    if (dynamic_cast<BrinzelAudioProcessorEditor*>(made.get()) == nullptr)
        return nullptr;
    return std::unique_ptr<BrinzelAudioProcessorEditor>(
        static_cast<BrinzelAudioProcessorEditor*>(made.release()));
}

// Keeps the optimiser from dropping an allocation whose result is never read.
void keep(const void* p)
{
    asm volatile("" : : "g"(p) : "memory");
}
} // namespace

TEST(Realtime, ProcessingAllocatesNothingAndLogsNothingInSteadyState)
{
    BrinzelAudioProcessor processor;
    processor.prepareToPlay(48000.0, 256);
    for (int t = 0; t < 3; ++t)
        processor.waveformProcessor.setTraceWidth(t, 600); // as with the editor open

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> normal(2, 256), longer(2, 1000), tiny(2, 1);
    auto& parameters = processor.valueTreeState;
    const RecordingLogger logger; // after the processor, which installs its own

    // Warm up once, then count.
    fill(normal, 0);
    processor.processBlock(normal, midi);
    testsupport::resetAllocatorCalls();

    for (int block = 0; block < 200; ++block)
    {
        auto& buffer = block % 7 == 0 ? longer : (block % 11 == 0 ? tiny : normal);
        fill(buffer, block * 256);

        const AllocationCountScope scope;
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

    const auto calls = testsupport::allocatorCalls();
    EXPECT_EQ(calls.allocations, 0) << "first calls:" << calls.first;
    EXPECT_EQ(calls.releases, 0) << "first calls:" << calls.first;
    EXPECT_TRUE(logger.getLines().isEmpty()) << logger.getLines().joinIntoString("\n");
}

TEST(Realtime, AutomatingEnableWithTheEditorOpenAllocatesNothingOnTheAudioThread)
{
    BrinzelAudioProcessor processor;
    const auto editor = prepareWithEditor(processor);
    ASSERT_NE(editor, nullptr);
    auto* enable = processor.valueTreeState.getParameter("enable");

    // The host's audio thread: automation of "enable" before each block, ending off.
    const auto calls = processOnAnAudioThread(
        processor,
        [enable](int block) { enable->setValueNotifyingHost(block % 2 == 0 || block == 199 ? 0.0f : 1.0f); });

    EXPECT_EQ(calls.allocations, 0) << "first calls:" << calls.first;
    EXPECT_EQ(calls.releases, 0) << "first calls:" << calls.first;

    // The editor still hears of the change, later, on the message thread.
    auto& content = editor->clipperPanel;
    testsupport::pumpUntil([&content] { return !content.isEnabled(); }, 2000);
    EXPECT_FALSE(content.isEnabled());
}

TEST(Realtime, AutomatingTheEditorsControlsAllocatesNothingAndTheControlsFollowLater)
{
    BrinzelAudioProcessor processor;
    const auto editor = prepareWithEditor(processor);
    ASSERT_NE(editor, nullptr);
    auto& panel = editor->clipperPanel;

    // Every control of the editor bound to a parameter, with the normalised value automation ends on.
    const auto knob = [](const vexa::params::Knob& k) { return [&k] { return k.slider.getValue(); }; };
    const auto button = [](const juce::Button& b) { return [&b] { return b.getToggleState() ? 1.0 : 0.0; }; };
    struct Control
    {
        const char* id;
        float last;
        std::function<double()> shown; // in the parameter's own units
    };
    const Control controls[] = {
        {"threshold", 0.25f, knob(panel.thresholdKnob)},
        {"shape", 0.75f, knob(panel.softnessKnob)},
        {"in_gain", 0.6f, knob(panel.preGainKnob)},
        {"out_gain", 0.3f, knob(panel.postGainKnob)},
        {"link", 1.0f, button(panel.linkButton)},
        {"enable_clipper", 0.0f, button(panel.powerButton)},
        {"enable", 1.0f, button(editor->topBar.bypassButton)},
    };
    auto& state = processor.valueTreeState;

    // The host's audio thread: automation of every control before each block.
    const auto calls = processOnAnAudioThread(processor,
                                              [&](int block)
                                              {
                                                  for (const auto& c : controls)
                                                      state.getParameter(c.id)->setValueNotifyingHost(
                                                          block == 199 ? c.last : (float)(block % 2));
                                              });

    EXPECT_EQ(calls.allocations, 0) << "first calls:" << calls.first;
    EXPECT_EQ(calls.releases, 0) << "first calls:" << calls.first;

    // Later, on the message thread, every control shows where the automation ended.
    const auto showsLast = [&](const Control& c)
    { return std::abs(c.shown() - (double)state.getParameter(c.id)->convertFrom0to1(c.last)) <= 1e-4; };
    testsupport::pumpUntil([&] { return std::all_of(std::begin(controls), std::end(controls), showsLast); },
                           2000);
    for (const auto& c : controls)
        EXPECT_TRUE(showsLast(c)) << c.id << " shows " << c.shown();
}

TEST(Realtime, AutomationWithTheEditorOpenWaitsForNoLockOfTheMessageThread)
{
    BrinzelAudioProcessor processor;
    const auto editor = prepareWithEditor(processor);
    ASSERT_NE(editor, nullptr);
    auto& state = processor.valueTreeState;
    const char* const ids[] = {"threshold", "shape",          "in_gain", "out_gain",
                               "link",      "enable_clipper", "enable"};

    // The host's audio thread, automating every parameter before each block, while the message
    // manager's thread-id lock is held as the message thread holds it for a moment, time and again.
    EXPECT_TRUE(testsupport::returnsWhileTheMessageThreadIdIsLocked(
        [&]
        {
            juce::MidiBuffer midi;
            juce::AudioBuffer<float> buffer(2, 256);
            for (int block = 0; block < 20; ++block)
            {
                fill(buffer, block * 256);
                for (const char* id : ids)
                    state.getParameter(id)->setValueNotifyingHost(block % 2 == 0 ? 0.25f : 0.75f);
                processor.processBlock(buffer, midi);
            }
        }));

    // The editor still follows, on the message thread.
    auto& softness = editor->clipperPanel.softnessKnob.slider;
    EXPECT_TRUE(testsupport::pumpUntil([&] { return softness.getValue() == 0.75; }, 2000));
}

TEST(Realtime, TheCounterSeesEveryWayToAllocate)
{
    struct Case
    {
        const char* name;
        std::function<void()> action;
    };
    const Case cases[] = {
        {"malloc", [] { keep(std::malloc(24)); }}, // the leaks are deliberate: only the call counts
        {"calloc", [] { keep(std::calloc(3, 8)); }},
        {"realloc", [] { keep(std::realloc(nullptr, 24)); }},
        {"aligned_alloc", [] { keep(std::aligned_alloc(64, 64)); }},
        {"memalign", [] { keep(memalign(64, 64)); }},
        {"posix_memalign",
         []
         {
             void* p = nullptr;
             keep(posix_memalign(&p, 64, 64) == 0 ? p : nullptr);
         }},
        {"operator new", [] { keep(new int(3)); }},
        {"aligned operator new", [] { keep(new (std::align_val_t(64)) char[64]); }},
        {"AudioBuffer", [] { keep(juce::AudioBuffer<float>(2, 64).getReadPointer(0)); }},
        {"HeapBlock", [] { keep(juce::HeapBlock<float>(64).get()); }},
        {"MemoryBlock", [] { keep(juce::MemoryBlock(100).getData()); }},
        {"Array",
         [] {
             keep(juce::Array<int>({1, 2, 3}).data());
         }},
        {"String", [] { keep(juce::String("long enough that it cannot be a literal").toRawUTF8()); }},
    };

    for (const auto& c : cases)
    {
        testsupport::resetAllocatorCalls();
        {
            const AllocationCountScope scope;
            c.action();
        }
        EXPECT_GE(testsupport::allocatorCalls().allocations, 1) << c.name;
    }

    void* p = std::malloc(16);
    keep(p);
    testsupport::resetAllocatorCalls();
    {
        const AllocationCountScope scope;
        std::free(p);
    }
    EXPECT_EQ(testsupport::allocatorCalls().releases, 1);
    EXPECT_EQ(testsupport::allocatorCalls().allocations, 0);
}

TEST(Realtime, OnlyTheCountingThreadIsCounted)
{
    // The other thread is started before counting (starting one allocates) and allocates while this
    // thread counts.
    std::atomic<int> stage{0};
    std::thread other(
        [&stage]
        {
            while (stage.load() != 1)
                std::this_thread::yield();
            keep(juce::HeapBlock<float>(64).get());
            stage = 2;
        });

    testsupport::resetAllocatorCalls();
    {
        const AllocationCountScope scope;
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::yield();
    }
    other.join();
    const auto calls = testsupport::allocatorCalls();
    EXPECT_EQ(calls.allocations, 0) << calls.first;
    EXPECT_EQ(calls.releases, 0) << calls.first;
}

TEST(Realtime, LogLinesOfTheCountingThreadAreRecorded)
{
    const RecordingLogger logger;
    juce::Logger::writeToLog("not counting");
    {
        const AllocationCountScope scope;
        juce::Logger::writeToLog("counting");
    }
    std::thread([] { juce::Logger::writeToLog("another thread"); }).join();
    EXPECT_EQ(logger.getLines(), juce::StringArray("counting"));
}
