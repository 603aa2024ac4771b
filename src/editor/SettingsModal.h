#pragma once

#include "editor/ModalWindow.h"

#include "components/Toast.h"
#include "services/SettingsFile.h"

namespace kestrune
{
// Placeholder with the settings dialog's public interface; the dialog itself is being built.
class SettingsModal : public ModalWindow
{
public:
    SettingsModal(SettingsFile* settings, vexa::ToastManager* toasts);
};
} // namespace kestrune
