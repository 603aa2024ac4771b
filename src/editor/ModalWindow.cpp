#include "editor/ModalWindow.h"

namespace kestrune
{
ModalWindow::ModalWindow() = default;
} // namespace kestrune
