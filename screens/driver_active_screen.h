#pragma once
// The notice shown over the dimmed main screen while the drivers run.

#include "console/console.h"

namespace vt {

void draw_driver_active_screen(Console& console);

} // namespace vt
