#pragma once
// The scroll-away wipe of rows 2 to 25, and the menu's exit.

#include "console/console.h"
#include "settings/menu_config.h"
#include "settings/shared_flags.h"

namespace vt {

// Afterwards: text window rows 2 to 25, cursor at (4, 1), colours unchanged,
// led_until_escape clear.
void wipe_screen(Console& console, const MenuConfig& config, SharedFlags& flags);

// Wipes, sets 7 on 0 and ends the program, with success.
[[noreturn]] void quit_program(Console& console, const MenuConfig& config, SharedFlags& flags);

} // namespace vt
