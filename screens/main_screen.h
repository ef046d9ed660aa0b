#pragma once
// The main screen's furniture outside the status panels: the title bar on row 1
// with its side marks and the corner mark on row 2, and row 23, which holds the
// key bar in the main menu and the help bar in the parameter editor.

#include "console/console.h"
#include "settings/menu_config.h"

namespace vt {

// Draws the title bar; afterwards the text window is rows 2 to 25.
void draw_title_bar(Console& console, const MenuConfig& config);
void draw_key_bar(Console& console, const MenuConfig& config);
void draw_help_bar(Console& console, const MenuConfig& config);

} // namespace vt
