#pragma once

#include "lookandfeel/VexaLibLookAndFeel.h"

namespace vexa
{
/** The Night colours and font, drawn with JUCE's V4 operations and the library's own. */
class NightTheme : public VexaLibLookAndFeel
{
public:
    NightTheme() : VexaLibLookAndFeel(Theme::Night) {}
};
} // namespace vexa
