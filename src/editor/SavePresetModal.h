#pragma once

#include "editor/ModalWindow.h"

#include "presets/PresetManager.h"
#include "services/SettingsFile.h"

#include <functional>

namespace kestrune
{
// Placeholder with the save dialog's public interface; the dialog itself is being built.
class SavePresetModal : public ModalWindow
{
public:
    SavePresetModal(PresetManager* manager, SettingsFile* settings);

    std::function<void(PresetManager::PresetSaveRequest)> onSave = [](PresetManager::PresetSaveRequest) {};
};
} // namespace kestrune
