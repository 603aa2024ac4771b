#pragma once

#include <gtest/gtest.h>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

/** Checks that a change counter is published only after the fields it stands for.

    A writer makes ascending changes, value = first + i * step. Before change i it notes, for every
    version the change may publish, that whoever reads that version must find a value of at least
    value_i. A reader on another thread reads the version, then the fields, and counts the reads
    that found an older value; the writer waits for a read between changes, so the two overlap.
    Versions must not wrap during the run. */
inline void expectVersionPublishedAfterFields(int changes, float first, float step,
                                              const std::function<void(float)>& change,
                                              const std::function<int()>& readVersion,
                                              const std::function<float()>& readValue)
{
    constexpr int versions = 1001;
    constexpr int maxVersionsPerChange = 4;
    std::array<std::atomic<float>, versions> lowestValueAt;
    for (auto& v : lowestValueAt)
        v.store(-INFINITY);

    std::atomic<bool> writerDone{false};
    std::atomic<int> reads{0};
    int checked = 0, stale = 0, firstStaleVersion = -1;
    float firstStaleValue = 0.0f, firstStaleExpected = 0.0f;

    std::thread reader(
        [&]
        {
            for (bool last = false; !last;)
            {
                last = writerDone.load(); // one more read after the last change
                const int version = readVersion();
                const float value = readValue();
                ++reads;
                if (version < 0 || version >= versions)
                    continue;
                const float expected = lowestValueAt[(size_t)version].load();
                ++checked;
                if (value < expected - 0.5f * step && stale++ == 0)
                {
                    firstStaleVersion = version;
                    firstStaleValue = value;
                    firstStaleExpected = expected;
                }
            }
        });

    for (int i = 0; i < changes; ++i)
    {
        const float value = first + (float)i * step;
        for (const int seen = reads.load(); reads.load() == seen;)
            std::this_thread::yield();
        const int before = readVersion();
        for (int k = 1; k <= maxVersionsPerChange && before + k < versions; ++k)
            lowestValueAt[(size_t)(before + k)].store(value);
        change(value);
        const int after = readVersion();
        if (!(after > before && after <= before + maxVersionsPerChange))
        {
            ADD_FAILURE() << "change " << i << " moved the version from " << before << " to " << after;
            break;
        }
    }
    writerDone = true;
    reader.join();

    EXPECT_GT(checked, 0);
    EXPECT_EQ(stale, 0) << "version " << firstStaleVersion << " came with " << firstStaleValue
                        << ", older than " << firstStaleExpected;
}
