#include "editor/SavePresetModal.h"

namespace kestrune
{
SavePresetModal::SavePresetModal(PresetManager*, SettingsFile*) {}
} // namespace kestrune
