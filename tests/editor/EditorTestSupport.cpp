/*
 * Fixtures and checks for the editor tests. FreshProductFolder clears the preset folders and the
 * settings file when made and again when destroyed, adding one factory preset after the first
 * clearing when asked; the other functions check the clipper panel's child bounds, read a
 * component's uniform scale and locate the images folder the build defines.
 */
#include "EditorTestSupport.h"

#include "core/ProductInfo.h"
#include "support/PresetFiles.h"

#include <gtest/gtest.h>

namespace edtest
{
namespace
{
void clearProductFolder()
{
    testsupport::presetsFolder().deleteRecursively();
    juce::File(kestrune::settingsFilePath()).deleteFile();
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

float transformScale(const juce::Component& component)
{
    const auto t = component.getTransform();
    // Any rotation, shear or translation, or unequal x and y scales, gives 0; a plain 1.5 scale
    // returns 1.5.
    const bool uniform =
        t.mat01 == 0.0f && t.mat10 == 0.0f && t.mat02 == 0.0f && t.mat12 == 0.0f && t.mat00 == t.mat11;
    return uniform ? t.mat00 : 0.0f;
}

juce::File imagesFolder()
{
    return juce::File(DROVAQUEN_EDITOR_IMAGES_DIR);
}
} // namespace edtest
