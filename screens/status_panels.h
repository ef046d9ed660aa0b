#pragma once
// The two framed status panels, PCTNC on the left and TFPCX on the right,
// where screens/panel_geometry.h puts them. A frame (with heading and labels)
// and its values are drawn separately: the editor redraws frames, the option
// lists redraw values.

#include "console/console.h"
#include "settings/driver_settings.h"
#include "settings/menu_config.h"

namespace vt {

void draw_pctnc_panel(Console& console, const MenuConfig& config);
void draw_tfpcx_panel(Console& console, const MenuConfig& config);
void draw_pctnc_values(Console& console, const DriverSettings& settings);
void draw_tfpcx_values(Console& console, const DriverSettings& settings);

} // namespace vt
