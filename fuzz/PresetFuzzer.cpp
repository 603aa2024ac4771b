// Arbitrary bytes as a user preset file: scanned into the list and loaded as a preset. Neither may
// crash or leave a parameter outside its range.

#include "FuzzSupport.h"

#include <cstdint>

namespace
{
const char* const validPreset =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<drovaquen version=\"1.1.0\" "
    "author=\"Fuzz\" description=\"\" categories=\"\">\r\n  <PARAM id=\"shape\" "
    "value=\"0.5\"/>\r\n</drovaquen>\r\n";

juce::File fuzzedPresetFile()
{
    return juce::File(kestrune::userPresetFolderPath()).getChildFile("Fuzzed.kpre");
}

int listedIndex(kestrune::PresetManager& presets)
{
    for (const auto& preset : presets.presets)
        if (preset.path == fuzzedPresetFile().getFullPathName())
            return preset.index;
    return -1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using fuzzsupport::require;
    auto& processor = fuzzsupport::Session::get().processor();
    auto& presets = processor.presetManager;
    const auto file = fuzzedPresetFile();
    file.getParentDirectory().createDirectory();

    // Loading: a listed preset whose file was replaced after the scan.
    require(file.replaceWithText(validPreset), "preset written");
    presets.loadPresets();
    const int index = listedIndex(presets);
    require(index > 0, "valid preset listed");

    require(file.replaceWithData(data, size), "fuzzed preset written");
    presets.loadPreset(index);
    fuzzsupport::requireSaneParameters(processor);

    // Scanning the same bytes, and loading them again when the scan lists them.
    presets.loadPresets();
    if (const int listed = listedIndex(presets); listed > 0)
    {
        presets.loadPreset(listed);
        fuzzsupport::requireSaneParameters(processor);
    }

    processor.toastManager.toasts.clear();
    return 0;
}
