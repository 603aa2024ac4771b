#include "editor/PresetBrowser.h"

namespace kestrune
{
PresetBrowser::PresetBrowser(PresetManager*) {}
} // namespace kestrune
