#pragma once
// The lines of the three batch files, worked out from the settings as they are
// held: every parameter goes into its command line unchanged, trailing blanks
// included, and only "YES" counts as yes.

#include "settings/driver_settings.h"
#include "settings/menu_config.h"

#include <string>
#include <string_view>
#include <vector>

namespace vt {

inline constexpr const char* kDriverScriptName = "runpctnc.bat";
inline constexpr const char* kShellScriptName = "extern.bat";
// What the command interpreter is asked to run for each.
inline constexpr const char* kDriverScriptCommand = "runpctnc.bat";
inline constexpr const char* kShellScriptCommand = "call extern.bat";

// The line the terminal-mode script echoes above and below its banner, and
// that the screen shows on row 9 while the drivers start: 78 x byte 196.
std::string terminal_rule();

// The terminal-mode banner line: "Echo" and the banner text, 80 characters.
std::string terminal_banner_line();

// runpctnc.bat for F5 and the autostart timer: 6 lines, or 10 in terminal
// mode; the drivers' output goes to Nul unless PCTNC runs as a terminal.
std::vector<std::string> driver_start_script(const DriverSettings& settings,
                                             const MenuConfig& config);

// runpctnc.bat for Shift+F5: 9 lines, or 10 in terminal mode; nothing is
// redirected and the script ends with Pause.
std::vector<std::string> verbose_start_script(const DriverSettings& settings,
                                              const MenuConfig& config);

// extern.bat for F3: the external program between two screen clears.
std::vector<std::string> shell_script(const MenuConfig& config);

} // namespace vt
