#pragma once

#include "components/Panel.h"
#include "presets/PresetManager.h"

namespace kestrune
{
// Placeholder with the browser's public interface; the browser itself is being built.
class PresetBrowser : public vexa::Panel
{
public:
    explicit PresetBrowser(PresetManager* manager);
};
} // namespace kestrune
