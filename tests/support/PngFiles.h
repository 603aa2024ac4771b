#pragma once

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace testsupport
{
/** Writes the image as `name`.png into the folder (made when missing), in place of any file there. A
    failed write fails the test. */
inline void writePng(const juce::Image& image, const juce::File& folder, const juce::String& name)
{
    ASSERT_TRUE(folder.createDirectory().wasOk()) << folder.getFullPathName();
    const auto file = folder.getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream(file);
    ASSERT_TRUE(stream.openedOk()) << file.getFullPathName();
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, stream)) << file.getFullPathName();
}
} // namespace testsupport
