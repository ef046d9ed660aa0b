#pragma once
// Shared pieces of the editor's tests: a scratch working directory, file
// helpers, the stored parameters and the screen colours the tests draw with.

#include "console/testing/temp_dir.h"
#include "settings/driver_settings.h"
#include "settings/menu_config.h"

#include <string>
#include <vector>

namespace vt::testing {

using ScratchDir = vt::testing::TempDir;

// The nine values of a fresh velotar.dat, in file order.
DriverSettings stored_defaults();

// velotar.dat as it must be written for these values in file order, written
// out from the file's layout rather than from the writer.
std::string parameter_file_bytes(const std::vector<std::string>& values);

// Colours of the default velotar.cfg, no pauses, no autostart.
MenuConfig screen_config();

// The default velotar.cfg with the autostart off and both delays at 0, so
// that a scenario waits only for its keys.
std::string quick_config_text();

} // namespace vt::testing
