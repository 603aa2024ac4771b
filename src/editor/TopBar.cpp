#include "editor/TopBar.h"

#include "resources/VexaBinary.h"

namespace kestrune
{
TopBar::TopBar(juce::AudioProcessorValueTreeState&)
    : presetBrowserButton(VexaBinary::tablelist_svg, (size_t)VexaBinary::tablelist_svgSize),
      previousPresetButton(VexaBinary::angleleft_svg, (size_t)VexaBinary::angleleft_svgSize),
      nextPresetButton(VexaBinary::angleright_svg, (size_t)VexaBinary::angleright_svgSize),
      savePresetButton(VexaBinary::save_svg, (size_t)VexaBinary::save_svgSize)
{
}
} // namespace kestrune
