#pragma once
// velotar.dat: a header box of 7 lines and one line per driver parameter.

#include "settings/driver_settings.h"

#include <string>

namespace vt {

inline constexpr const char* kParameterFileName = "velotar.dat";

// Fills settings from velotar.dat: RunError 53 when missing, 62 when it has
// fewer than 16 lines, others for other failures. Lines after 16 are ignored.
void read_parameters(DriverSettings& settings);

// Stores settings in velotar.dat, replacing the file whole or not at all.
// RunError 53 when velotar.dat has disappeared since it was read.
void write_parameters(const DriverSettings& settings);

// Removes what saves killed halfway left beside velotar.dat (each save does
// so too); raises nothing.
void remove_unfinished_saves();

// Replaces velotar.dat by the nine defaults, whole or not at all.
void write_default_parameters();

// The file's 16 lines for these settings, CR LF ended.
std::string parameter_file_text(const DriverSettings& settings);

} // namespace vt
