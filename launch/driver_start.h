#pragma once
// Starting the drivers through runpctnc.bat, and the DOS shell through
// extern.bat. Each returns when its script has run and been deleted; the caller
// then continues the start-up sequence (from the top after a driver start, at
// the screen rebuild after the shell). A run that ends with the interpreter's
// finding that a program could not be run, or an interpreter that could not
// be started, shows that on row 25 and waits for a key before the script is
// deleted.

#include "console/console.h"
#include "settings/driver_settings.h"
#include "settings/menu_config.h"
#include "settings/shared_flags.h"

namespace vt {

// F5 and the autostart timer: dims the screen (colours in memory only), shows
// the driver-active notice, writes and runs runpctnc.bat.
void start_drivers(Console& console, MenuConfig& config, const DriverSettings& settings,
                   SharedFlags& flags);

// Shift+F5: wipes the screen, writes and runs the verbose runpctnc.bat.
void start_drivers_verbose(Console& console, const MenuConfig& config,
                           const DriverSettings& settings, SharedFlags& flags);

// F3: wipes the screen, writes and runs extern.bat with the external program.
void run_dos_shell(Console& console, const MenuConfig& config, SharedFlags& flags);

} // namespace vt
