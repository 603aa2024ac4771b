#include "EditorTestSupport.h"

#include "support/PresetFiles.h"
#include "support/TestHome.h"

#include <gtest/gtest.h>

namespace edtest
{
namespace
{
void clearProductFolder()
{
    testsupport::presetsFolder().deleteRecursively();
    testsupport::productFolder().getChildFile("settings.settings").deleteFile();
}
} // namespace

FreshProductFolder::FreshProductFolder(bool withFactoryPreset)
{
    clearProductFolder();
    if (withFactoryPreset)
        testsupport::writePreset(testsupport::factoryFolder().getChildFile("Factory One.kpre"));
}

FreshProductFolder::~FreshProductFolder()
{
    clearProductFolder();
}

bool pumpUntil(const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMilliseconds;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        comptest::pump(5);
    }
    return true;
}

void click(comptest::PeerWindow& window, juce::Point<int> position)
{
    window.mouse(position);
    window.mouse(position, comptest::leftButton);
    window.mouse(position);
}

void expectClipperPanelLayout(ClipperPanel& panel)
{
    struct Case
    {
        const char* name;
        juce::Component& component;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] = {
        {"graph", panel.graph, {20, 60, 280, 280}},
        {"threshold", panel.thresholdKnob, {310, 60, 130, 120}},
        {"softness", panel.softnessKnob, {440, 60, 130, 120}},
        {"pre gain", panel.preGainKnob, {310, 220, 130, 120}},
        {"post gain", panel.postGainKnob, {440, 220, 130, 120}},
        {"power", panel.powerButton, {545, 15, 25, 20}},
        {"link", panel.linkButton, {515, 15, 25, 20}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.component.getBounds(), c.bounds) << c.name;
}

float parameterValue(BrinzelAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.valueTreeState.getParameter(id);
    return parameter->convertFrom0to1(parameter->getValue());
}

void setParameter(BrinzelAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

float transformScale(const juce::Component& component)
{
    const auto t = component.getTransform();
    const bool uniform =
        t.mat01 == 0.0f && t.mat10 == 0.0f && t.mat02 == 0.0f && t.mat12 == 0.0f && t.mat00 == t.mat11;
    return uniform ? t.mat00 : 0.0f;
}

juce::File imagesFolder()
{
    return juce::File(DROVAQUEN_EDITOR_IMAGES_DIR);
}

void writePng(const juce::Image& image, const juce::String& name)
{
    imagesFolder().createDirectory();
    const auto file = imagesFolder().getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    ASSERT_TRUE(stream.openedOk() && png.writeImageToStream(image, stream)) << file.getFullPathName();
}
} // namespace edtest
