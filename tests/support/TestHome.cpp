/*
 * Finds the test program's HOME and product folder, and gives each TempFolder a fresh folder there
 * that it deletes again.
 */
#include "TestHome.h"

#include "core/ProductInfo.h"

namespace testsupport
{
juce::File testHome()
{
    return juce::File(juce::SystemStats::getEnvironmentVariable("HOME", {}));
}

juce::File productFolder()
{
    return juce::File(kestrune::productFolderPath());
}

// Takes the first free name starting with "fixture", so two live folders never share a path.
TempFolder::TempFolder() : folder(testHome().getNonexistentChildFile("fixture", {}, false))
{
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}
} // namespace testsupport
