// Raw VST3 checks on the built bundle: component and controller state.

#include "Vst3TestHost.h"

using namespace vst3host;

//==============================================================================
// State

TEST(Vst3State, RoundTripIntoAFreshInstance)
{
    std::vector<char> saved;
    std::map<vst::ParamID, double> controllerValues;
    {
        PluginInstance source;
        applyNonDefaultSettings(source);
        saved = source.componentState();
        for (const auto& info : source.parameterInfos())
            controllerValues[info.id] = source.controller->getParamNormalized(info.id);
    }

    const auto values = stateParameterValues(saved);
    for (const auto& [title, id, plain] : nonDefaultSettings)
        EXPECT_NEAR(values.at(id), plain, 1e-4) << id;
    auto xml = juce::parseXML(stateXmlText(saved));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "drovaquen");
    EXPECT_EQ(xml->getStringAttribute("version"), "1.1.0");

    PluginInstance target;
    auto runLoop = target.handOutRunLoop();
    EXPECT_EQ(target.restoreState(saved), kResultTrue);
    EXPECT_EQ(target.componentState(), saved) << "the restored instance saves the same bytes";
    for (const auto& [id, value] : controllerValues)
        EXPECT_NEAR(target.controller->getParamNormalized(id), value, 1e-6) << id;
    // From the host's run loop, once the host's call has returned: see ComponentHandler.
    EXPECT_TRUE(runLoop->pumpUntil(
        [&] { return (target.handler->restartFlags & vst::kParamValuesChanged) != 0; }, 10000));
}

TEST(Vst3State, BypassIsSavedAndRestored)
{
    for (bool bypassed : {true, false})
    {
        SCOPED_TRACE(bypassed ? "bypassed" : "not bypassed");
        std::vector<char> saved;
        {
            PluginInstance source;
            ASSERT_EQ(source.controller->setParamNormalized(source.idOf("Bypass"), bypassed ? 1.0 : 0.0),
                      kResultOk);
            saved = source.componentState();
        }

        PluginInstance target;
        // Start from the opposite, so that the restore has something to change.
        ASSERT_EQ(target.controller->setParamNormalized(target.idOf("Bypass"), bypassed ? 0.0 : 1.0),
                  kResultOk);
        ASSERT_EQ(target.restoreState(saved), kResultTrue);
        EXPECT_EQ(target.controller->getParamNormalized(target.idOf("Bypass")), bypassed ? 1.0 : 0.0);

        target.activate({48000.0, 256});
        const auto input = noise(2, 4096, 3, 1.0f);
        const auto output = target.run(input, 2);
        if (bypassed)
            expectDelayedByTheLatency(input, output);
        else
            EXPECT_GT(std::abs(output[0][1000] - input[0][1000 - reportedLatency]) +
                          std::abs(output[0][2000] - input[0][2000 - reportedLatency]),
                      0.0f)
                << "processed, so not just the delayed input";
    }
}

TEST(Vst3State, TheCurrentStateFormatIsReadExactly)
{
    // A state written by hand in the documented layout, root tag in capitals: accepted.
    PluginInstance plugin;
    const auto text = stateXmlText(plugin.componentState())
                          .replace("<drovaquen ", "<DROVAQUEN ")
                          .replace("</drovaquen>", "</DROVAQUEN>")
                          .replace("id=\"threshold\" value=\"0.0\"", "id=\"threshold\" value=\"-6.0\"")
                          .replace("id=\"threshold\" value=\"0\"", "id=\"threshold\" value=\"-6.0\"");
    ASSERT_TRUE(text.contains("value=\"-6.0\"")) << text;
    plugin.restoreState(encodeStateBlock(text));
    EXPECT_NEAR(stateParameterValues(plugin.componentState()).at("threshold"), -6.0, 1e-4);
    EXPECT_NEAR(plugin.controller->getParamNormalized(plugin.idOf("Threshold")),
                normalized("Threshold", -6.0), 1e-6);
}

// Through the wrapper as a host hands it over: the text that is there counts, unless the length field
// reads as negative (a signed number in this layout), which is no text at all.
TEST(Vst3State, ALengthFieldBeyondTheStreamReadsTheTextThatIsThere)
{
    PluginInstance plugin;
    const auto text = stateXmlText(plugin.componentState());
    const struct
    {
        juce::uint32 field;
        double written, expected;
    } cases[] = {
        {0x7fffffffu, -6.0, -6.0},
        {0xfffffff0u, -9.0, -6.0},
        {0xffffffffu, -9.0, -6.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.field);
        const auto changed = text.replace("id=\"threshold\" value=\"0.0\"",
                                          "id=\"threshold\" value=\"" + juce::String(c.written) + "\"");
        ASSERT_NE(changed, text);
        plugin.restoreState(testsupport::stateBlock(changed.toStdString(), c.field));
        EXPECT_NEAR(stateParameterValues(plugin.componentState()).at("threshold"), c.expected, 1e-4);
    }
}

/** Streams a host might hand over that hold no usable state of this plug-in. */
std::vector<std::pair<std::string, std::vector<char>>> unusableStates(const std::vector<char>& valid)
{
    std::vector<std::pair<std::string, std::vector<char>>> cases;
    auto bytes = [](std::initializer_list<int> list)
    {
        std::vector<char> v;
        for (int b : list)
            v.push_back((char)b);
        return v;
    };
    cases.push_back({"empty", {}});
    cases.push_back({"one byte", bytes({0x56})});
    cases.push_back({"header only", std::vector<char>(valid.begin(), valid.begin() + 8)});
    cases.push_back(
        {"zero length field", bytes({0x56, 0x43, 0x32, 0x21, 0, 0, 0, 0, '<', 'a', '/', '>', 0})});
    // A length field beyond the block reads what is there: refused here only because the text is cut.
    cases.push_back({"huge length field over a cut text", [&]
                     {
                         auto v = valid;
                         v[4] = v[5] = v[6] = (char)0xff, v[7] = 0x7f;
                         v.resize(v.size() / 2);
                         return v;
                     }()});
    cases.push_back({"wrong magic", [&]
                     {
                         auto v = valid;
                         v[0] ^= 0x01;
                         return v;
                     }()});
    cases.push_back({"another product", encodeStateBlock(stateXmlText(valid)
                                                             .replace("<drovaquen ", "<otherproduct ")
                                                             .replace("</drovaquen>", "</otherproduct>")
                                                             .replace("value=\"0.0\"", "value=\"-6.0\""))});
    cases.push_back({"not XML", encodeStateBlock(std::string("this is no XML at all"))});
    cases.push_back({"invalid UTF-8", encodeStateBlock(std::string("<drovaquen x=\"\xc3\x28\"/>"))});
    cases.push_back({"nested too deep", encodeStateBlock(juce::String::repeatedString("<a>", 100000))});

    // Cut inside the XML text: never a complete document.
    const auto textEnd = 8 + (size_t)readLittleEndian32(valid.data() + 4);
    for (size_t cut : {(size_t)4, (size_t)9, (size_t)20, textEnd / 2, textEnd - 2, textEnd - 1})
        cases.push_back(
            {"cut at " + std::to_string(cut), std::vector<char>(valid.begin(), valid.begin() + (long)cut)});

    for (unsigned seed = 1; seed <= 8; ++seed)
    {
        std::mt19937 rng(seed);
        std::vector<char> garbage((size_t)(rng() % 5000));
        for (auto& b : garbage)
            b = (char)(rng() & 0xff);
        if (seed % 2 == 0 && garbage.size() > 8) // with the right magic in front
            std::copy(valid.begin(), valid.begin() + 4, garbage.begin());
        cases.push_back({"garbage " + std::to_string(seed), garbage});
    }
    return cases;
}

TEST(Vst3State, UnusableStreamsChangeNothing)
{
    PluginInstance plugin;
    applyNonDefaultSettings(plugin);
    const auto before = plugin.componentState();
    std::map<vst::ParamID, double> controllerBefore;
    for (const auto& info : plugin.parameterInfos())
        controllerBefore[info.id] = plugin.controller->getParamNormalized(info.id);

    // A valid state of other settings to cut up and garble.
    std::vector<char> other;
    {
        PluginInstance source;
        other = source.componentState();
    }

    for (const auto& [name, stream] : unusableStates(other))
    {
        SCOPED_TRACE(name);
        plugin.restoreState(stream);
        ASSERT_EQ(plugin.componentState(), before);
        for (const auto& [id, value] : controllerBefore)
            ASSERT_NEAR(plugin.controller->getParamNormalized(id), value, 1e-6) << id;
    }

    EXPECT_EQ(plugin.component->setState(nullptr), kInvalidArgument);
    EXPECT_EQ(plugin.component->getState(nullptr), kInvalidArgument);

    plugin.activate({48000.0, 512});
    EXPECT_TRUE(allFinite(plugin.run(noise(2, 2048, 6), 2)));
}

/** A component state that ends like one with the wrapper's private data section ("JUCEPrivateData"
    after a 64-bit section size), but whose section lies about itself. */
std::vector<char> withPrivateTrailer(std::vector<char> front, const std::vector<char>& section,
                                     juce::uint64 claimedSize)
{
    front.insert(front.end(), section.begin(), section.end());
    for (int i = 0; i < 8; ++i)
        front.push_back((char)((claimedSize >> (8 * i)) & 0xff));
    const std::string magic = "JUCEPrivateData";
    front.insert(front.end(), magic.begin(), magic.end());
    return front;
}

// JUCE 7.0.5's VST3 wrapper as shipped trusts the section size (the first stream makes it read a
// gigabyte before the block and crash the host) and reads the section as a value tree that may claim
// 2^31 properties (the second keeps setState busy for about a minute); the plug-in is built with the
// patched wrapper (cmake/patches/vst3-wrapper-state-size.patch).
TEST(Vst3State, PrivateSectionsThatLieAreRefused)
{
    PluginInstance plugin;
    applyNonDefaultSettings(plugin);
    const auto before = plugin.componentState();

    const std::vector<char> hugeProperties = {'x', 0, 4, (char)0xff, (char)0xff, (char)0xff, 0x7f};
    const std::pair<std::string, std::vector<char>> cases[] = {
        {"section larger than the stream", withPrivateTrailer(std::vector<char>(41, 'a'), {}, 0x40000000ull)},
        {"section claiming 2^31 properties",
         withPrivateTrailer(std::vector<char>(24, 0), hugeProperties, hugeProperties.size())},
    };
    for (const auto& [name, stream] : cases)
    {
        SCOPED_TRACE(name);
        plugin.restoreState(stream);
        EXPECT_EQ(plugin.componentState(), before);
    }
}

TEST(Vst3State, ControllerStateCallsAreHarmless)
{
    PluginInstance plugin;
    auto saved = makeHostObject<MemoryStream>();
    const auto result = plugin.controller->getState(saved.get());
    EXPECT_TRUE(result == kResultOk || result == kNotImplemented) << result;
    auto restore = makeHostObject<MemoryStream>(saved->data());
    plugin.controller->setState(restore.get());
    auto garbage = makeHostObject<MemoryStream>(std::vector<char>(100, 'x'));
    plugin.controller->setState(garbage.get());
    plugin.controller->setComponentState(garbage.get());
    EXPECT_EQ(plugin.controller->getParameterCount(), 8);
}
