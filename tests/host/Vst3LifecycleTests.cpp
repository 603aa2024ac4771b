// Raw VST3 checks on the built bundle: instance life cycles.

#include "Vst3TestHost.h"

using namespace vst3host;

//==============================================================================
// Life cycle

TEST(Vst3Lifecycle, TwentyInstancesOneAfterAnother)
{
    // Each instance is built and torn down before the next one. The index varies the connection
    // (i%2), the rate (i%3) and the teardown order (i%4), so for example i=3 is proxied at 44100
    // Hz and torn down component first.
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE(i);
        PluginInstance plugin(i % 2 == 0 ? Connection::direct : Connection::proxied);
        ASSERT_EQ(plugin.controller->getParameterCount(), 8);
        plugin.activate({i % 3 == 0 ? 44100.0 : 48000.0, 256});
        // The sine is generated for 48000 Hz even when the instance runs at 44100 Hz; the checks
        // only need finite, audible output.
        const auto output = plugin.run(sine(2, 2048, 48000.0, 700.0, 0.5f), 2);
        ASSERT_TRUE(allFinite(output));
        // The peak is taken from sample 1024 on, past the start of the output.
        ASSERT_GT(peakFrom(output, 1024), 0.25f);
        plugin.tearDown(i % 4 < 2 ? TeardownOrder::controllerFirst : TeardownOrder::componentFirst);
    }
}

TEST(Vst3Lifecycle, ProxiedConnectionWorksThroughHostMessages)
{
    PluginInstance plugin(Connection::proxied);
    // A proxied connection leaves the component and controller to talk through messages the host
    // creates, and the host counts them atomically.
    EXPECT_GT(plugin.host->messagesCreated.load(), 0) << "the controller introduced itself by message";
    ASSERT_EQ(plugin.controller->getParameterCount(), 8);
    // Threshold spans -18 to 0 dB, so 0.5 is -9 dB. Finding that in the component's state shows
    // the edit crossed the proxied connection.
    ASSERT_EQ(plugin.controller->setParamNormalized(plugin.idOf("Threshold"), 0.5), kResultOk);
    EXPECT_NEAR(stateParameterValues(plugin.componentState()).at("threshold"), -9.0, 1e-4);
}

TEST(Vst3Lifecycle, TwoInstancesAtOnceStayIndependent)
{
    // One instance uses the default connection and the other a proxied one, so both kinds run side
    // by side.
    PluginInstance bypassed, clipping(Connection::proxied);
    bypassed.activate({48000.0, 256});
    clipping.activate({48000.0, 256});

    const auto input = noise(2, 256, 77, 1.0f);
    const auto bypassId = bypassed.idOf("Bypass");
    // Threshold 0 is -18 dB; with Out Gain at -6 dB the ceiling is -24 dB, as checked below.
    const auto automation = atStart(
        {{clipping.idOf("Threshold"), 0.0}, {clipping.idOf("Out Gain"), normalized("Out Gain", -6.0)}});

    // Interleaved blocks, as two tracks on one audio thread.
    Signal bypassedOut(2), clippingOut(2);
    for (int block = 0; block < 40; ++block)
    {
        // Settings are sent in block 0 only; later blocks pass nullptr and keep them.
        const auto a = bypassed.run(input, 2, block == 0 ? atStart({{bypassId, 1.0}}) : nullptr);
        const auto b = clipping.run(input, 2, block == 0 ? automation : nullptr);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            bypassedOut[ch].insert(bypassedOut[ch].end(), a[ch].begin(), a[ch].end());
            clippingOut[ch].insert(clippingOut[ch].end(), b[ch].begin(), b[ch].end());
        }
    }

    // The bypassed instance got the same 256-sample input in each of its 40 blocks, so its
    // expected output is that input repeated 40 times, delayed by the latency.
    Signal repeated(2);
    for (int block = 0; block < 40; ++block)
        for (size_t ch = 0; ch < 2; ++ch)
            repeated[ch].insert(repeated[ch].end(), input[ch].begin(), input[ch].end());
    expectDelayedByTheLatency(repeated, bypassedOut);
    EXPECT_LE(peakFrom(clippingOut, 0), (float)fromDb(-24.0) * 1.0001f);

    // Each instance's untouched parameter stays at its default (Threshold 1.0 is 0 dB, Bypass 0 is
    // off), so one instance's edits did not reach the other.
    EXPECT_EQ(bypassed.controller->getParamNormalized(bypassed.idOf("Threshold")), 1.0);
    EXPECT_EQ(clipping.controller->getParamNormalized(clipping.idOf("Bypass")), 0.0);
}

TEST(Vst3Lifecycle, TerminateAndInitializeAgain)
{
    PluginInstance plugin;
    plugin.activate({48000.0, 256});
    plugin.deactivate();

    // The whole host sequence once more on the same objects.
    plugin.disconnect();
    ASSERT_EQ(plugin.controller->terminate(), kResultOk);
    ASSERT_EQ(plugin.component->terminate(), kResultOk);
    ASSERT_EQ(plugin.component->initialize(plugin.host.get()), kResultOk);
    ASSERT_EQ(plugin.controller->initialize(plugin.host.get()), kResultOk);
    plugin.connect(Connection::direct);
    // The handler is set again after initialize, as a host does for a new controller.
    ASSERT_EQ(plugin.controller->setComponentHandler(plugin.handler.get()), kResultOk);

    EXPECT_EQ(plugin.controller->getParameterCount(), 8);
    plugin.activate({44100.0, 512});
    // The latency must be the same after reinitialising at a new rate and block size.
    EXPECT_EQ(plugin.processor->getLatencySamples(), (uint32)reportedLatency);
    const auto output = plugin.run(sine(2, 4096, 44100.0, 440.0, 0.5f), 2);
    EXPECT_TRUE(allFinite(output));
    EXPECT_GT(peakFrom(output, 2048), 0.25f);
}
