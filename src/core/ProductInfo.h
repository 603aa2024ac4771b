#pragma once

#include <juce_core/juce_core.h>

// Everything by which the product identifies itself, and the names of its files.
namespace kestrune
{
inline constexpr const char* productName = "Drova Quen";
inline constexpr const char* productVersion = "1.1.0";
inline constexpr const char* makerName = "Kestrune";
/** The maker's web site; the ".example" domain reaches no real server. */
inline constexpr const char* makerWebsite = "https://www.kestrune.example";

/** The product id: the name lower-cased with every space removed ("Drova Quen" -> "drovaquen").
    Computed wherever it is needed; other white space is kept. */
inline juce::String toProductId(const juce::String& name)
{
    return name.toLowerCase().removeCharacters(" ");
}

/** The per-user folder of this product; computed anew on every call, never cached, so a changed
    HOME (tests) or user-dirs file is always honoured. */
inline juce::String productFolderPath()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getFullPathName() + "/" +
           makerName + "/" + productName;
}

inline juce::String factoryPresetFolderPath()
{
    return productFolderPath() + "/Presets/Factory";
}
inline juce::String userPresetFolderPath()
{
    return productFolderPath() + "/Presets/User";
}
inline juce::String settingsFilePath()
{
    return productFolderPath() + "/settings.settings";
}
inline juce::String logFilePath()
{
    return productFolderPath() + "/log.log";
}
/** The user manual installed beside the presets: "Drova Quen Manual 1.1.0.pdf". */
inline juce::String manualFilePath()
{
    return productFolderPath() + "/" + productName + " Manual " + productVersion + ".pdf";
}
} // namespace kestrune

// Internal linkage on purpose: each source unit that includes this builds its own copy.
namespace ParameterIds
{
static const juce::String inGain{"in_gain"};
static const juce::String outGain{"out_gain"};
static const juce::String threshold{"threshold"};
static const juce::String shape{"shape"};
static const juce::String enableClipper{"enable_clipper"};
static const juce::String link{"link"};
} // namespace ParameterIds
