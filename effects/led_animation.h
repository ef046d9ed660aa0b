#pragma once
// The running light on the keyboard's lock LEDs played before every action.

#include "console/console.h"
#include "settings/menu_config.h"
#include "settings/shared_flags.h"

namespace vt {

// Five rounds (or, with led_until_escape set, until Escape); Escape ends it at
// once, other keys are swallowed. Leaves the flag byte at 0 when it ends.
void play_led_animation(Console& console, const MenuConfig& config, const SharedFlags& flags);

} // namespace vt
