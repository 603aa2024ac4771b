// No allocation, no release and no log line inside the audio callback. This program replaces the C
// allocator (operator new, juce::HeapBlock, AudioBuffer, Array and MemoryBlock all end up there),
// forwarding to glibc's own entry points, and counts the calls of a thread only while that thread's
// counting flag is up: the update checker and JUCE's threads never disturb the count.
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "support/MessageLoop.h"
#include "support/RecordingLogger.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <cerrno>
#include <cstdlib>
#include <atomic>
#include <functional>
#include <thread>

extern "C"
{
    void* __libc_malloc(std::size_t size);
    void* __libc_calloc(std::size_t count, std::size_t size);
    void* __libc_realloc(void* p, std::size_t size);
    void* __libc_memalign(std::size_t alignment, std::size_t size);
    void __libc_free(void* p);
}

namespace
{
// Plain thread-local data with constant initialisers: reaching it never allocates.
struct Tally
{
    static constexpr int maxRecorded = 8;
    struct Call
    {
        const char* function;
        std::size_t size;
    };

    bool counting = false;
    int allocations = 0;
    int releases = 0;
    int recorded = 0;
    Call calls[maxRecorded] = {};
};
thread_local Tally tally;

void note(const char* function, std::size_t size, bool allocation)
{
    auto& t = tally;
    if (!t.counting)
        return;
    ++(allocation ? t.allocations : t.releases);
    if (t.recorded < Tally::maxRecorded)
        t.calls[t.recorded++] = {function, size};
}

bool isPowerOfTwo(std::size_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}
} // namespace

extern "C"
{
    void* malloc(std::size_t size) noexcept
    {
        note("malloc", size, true);
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size) noexcept
    {
        note("calloc", count * size, true);
        return __libc_calloc(count, size);
    }

    void* realloc(void* p, std::size_t size) noexcept
    {
        note("realloc", size, true);
        return __libc_realloc(p, size);
    }

    void* memalign(std::size_t alignment, std::size_t size) noexcept
    {
        note("memalign", size, true);
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
    {
        note("aligned_alloc", size, true);
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
    {
        note("posix_memalign", size, true);
        if (!isPowerOfTwo(alignment) || alignment % sizeof(void*) != 0)
            return EINVAL;
        void* p = __libc_memalign(alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *result = p;
        return 0;
    }

    void free(void* p) noexcept
    {
        if (p != nullptr)
            note("free", 0, false);
        __libc_free(p);
    }
}

namespace
{
/** Counts the calling thread's allocator calls and log lines for its lifetime. */
struct CountScope
{
    CountScope() { tally.counting = true; }
    ~CountScope() { tally.counting = false; }
};

void resetTally()
{
    tally = Tally{};
}

std::string describeCalls()
{
    std::string text;
    for (int i = 0; i < tally.recorded; ++i)
        text += std::string(" ") + tally.calls[i].function + "(" + std::to_string(tally.calls[i].size) + ")";
    return text;
}

/** Records the lines written from a counting thread; lines of other threads are dropped. */
class RecordingLogger : public testsupport::RecordingLogger
{
public:
    void logMessage(const juce::String& message) override
    {
        if (!tally.counting)
            return;
        tally.counting = false; // storing the line allocates; that is not the audio path's doing
        testsupport::RecordingLogger::logMessage(message);
        tally.counting = true;
    }
};

void fill(juce::AudioBuffer<float>& buffer, int offset)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(ch, i, 1.5f * std::sin(0.01f * (float)(offset + i)));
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
    resetTally();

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

    EXPECT_EQ(tally.allocations, 0) << "first calls:" << describeCalls();
    EXPECT_EQ(tally.releases, 0) << "first calls:" << describeCalls();
    EXPECT_TRUE(logger.getLines().isEmpty()) << logger.getLines().joinIntoString("\n");
}

TEST(Realtime, AutomatingEnableWithTheEditorOpenAllocatesNothingOnTheAudioThread)
{
    BrinzelAudioProcessor processor;
    processor.prepareToPlay(48000.0, 256);
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    ASSERT_NE(dynamic_cast<BrinzelAudioProcessorEditor*>(editor.get()), nullptr);
    auto* enable = processor.valueTreeState.getParameter("enable");

    // The host's audio thread: automation of "enable" before each block, as the wrapper applies it.
    int allocations = -1, releases = -1;
    std::string calls;
    std::thread audio(
        [&]
        {
            juce::MidiBuffer midi;
            juce::AudioBuffer<float> buffer(2, 256);
            fill(buffer, 0);
            processor.processBlock(buffer, midi);
            resetTally();
            {
                CountScope scope;
                for (int block = 0; block < 200; ++block)
                {
                    fill(buffer, block * 256);
                    enable->setValueNotifyingHost(block % 2 == 0 ? 0.0f : 1.0f);
                    processor.processBlock(buffer, midi);
                }
                enable->setValueNotifyingHost(0.0f);
            }
            allocations = tally.allocations;
            releases = tally.releases;
            calls = describeCalls();
        });
    audio.join();

    EXPECT_EQ(allocations, 0) << "first calls:" << calls;
    EXPECT_EQ(releases, 0) << "first calls:" << calls;

    // The editor still hears of the change, later, on the message thread.
    auto& content = dynamic_cast<BrinzelAudioProcessorEditor&>(*editor).clipperPanel;
    testsupport::pumpUntil([&content] { return !content.isEnabled(); }, 2000);
    EXPECT_FALSE(content.isEnabled());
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
        resetTally();
        {
            CountScope scope;
            c.action();
        }
        EXPECT_GE(tally.allocations, 1) << c.name;
    }

    void* p = std::malloc(16);
    keep(p);
    resetTally();
    {
        CountScope scope;
        std::free(p);
    }
    EXPECT_EQ(tally.releases, 1);
    EXPECT_EQ(tally.allocations, 0);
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

    resetTally();
    {
        CountScope scope;
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::yield();
    }
    other.join();
    EXPECT_EQ(tally.allocations, 0) << describeCalls();
    EXPECT_EQ(tally.releases, 0) << describeCalls();
}

TEST(Realtime, LogLinesOfTheCountingThreadAreRecorded)
{
    const RecordingLogger logger;
    juce::Logger::writeToLog("not counting");
    {
        CountScope scope;
        juce::Logger::writeToLog("counting");
    }
    std::thread([] { juce::Logger::writeToLog("another thread"); }).join();
    EXPECT_EQ(logger.getLines(), juce::StringArray("counting"));
}
