#include "editor/KelvaneLookAndFeel.h"

KelvaneLookAndFeel::KelvaneLookAndFeel() = default;
