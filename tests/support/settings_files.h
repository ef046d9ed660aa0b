#pragma once
// The settings files as tests write them: the shipped files from
// tests/data/settings/ with some lines replaced, the shipped parameters, and
// velotar.dat as its layout says it must be written.

#include "settings/driver_settings.h"
#include "settings/menu_config.h"
#include "tests/support/config_lines.h"

#include <map>
#include <string>
#include <vector>

namespace vt::testing {

// A fixture from tests/data/settings/.
std::string fixture(const std::string& name);

// Lines of a file by their number (from 1), each with the text it gets.
using FileLines = std::map<int, std::string>;

// Presets of velotar.cfg lines, for config_with.
// The file as shipped: autostart after 15 s, LED delay 100, scroll delay 3000.
inline const FileLines kAsShipped{};
// No pauses: the LED and scroll delays 0, the autostart as shipped.
inline const FileLines kNoPauses{{cfg::led_delay, "0"}, {cfg::scroll_delay, "0"}};
// No waiting at all: no pauses and no autostart, so that a run waits only
// for its keys.
inline const FileLines kNoWaiting{
    {cfg::autostart_seconds, "0"}, {cfg::led_delay, "0"}, {cfg::scroll_delay, "0"}};

// The shipped velotar.cfg with the preset's lines replaced, then these.
std::string config_with(const FileLines& preset, const FileLines& lines = {});
// The shipped velotar.dat with these lines replaced.
std::string parameters_with(const FileLines& lines);

// The nine values of the shipped velotar.dat, in file order.
DriverSettings default_settings();

// velotar.dat as it must be written for these values in file order, written
// out from the file's layout rather than from the writer.
std::string parameter_file_bytes(const std::vector<std::string>& values);

// The colours and texts of the shipped velotar.cfg as read, with no pauses
// and no autostart.
MenuConfig shipped_colours_config();

} // namespace vt::testing
