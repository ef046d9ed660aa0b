#pragma once
// The greetings screen of F8: the name in block letters and the credits,
// framed by two wipes, shown until Escape.

#include "console/console.h"
#include "settings/menu_config.h"
#include "settings/shared_flags.h"

namespace vt {

void show_greetings(Console& console, const MenuConfig& config, SharedFlags& flags);

} // namespace vt
