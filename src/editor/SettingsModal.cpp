#include "editor/SettingsModal.h"

namespace kestrune
{
SettingsModal::SettingsModal(SettingsFile*, vexa::ToastManager*) {}
} // namespace kestrune
