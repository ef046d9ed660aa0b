#pragma once
// velotar.cfg: 49 lines in a fixed order, values identified by line position.

#include "console/console.h"
#include "settings/menu_config.h"

#include <string>
#include <string_view>

namespace vt {

inline constexpr const char* kConfigFileName = "velotar.cfg";

// Fills config from velotar.cfg. RunError 53 when the file is missing, 62 when
// it ends before line 49, others for other failures. Returns false when the
// S/R flag colour came out empty (the wrong-line case, checked after the file
// is closed); true otherwise.
bool read_config(MenuConfig& config);

// The default file, byte for byte.
std::string default_config_text();

// Writes the default file (the file is known to be missing), shows that it was
// created and ends the program. Never returns.
[[noreturn]] void write_default_config(Console& console);

} // namespace vt
