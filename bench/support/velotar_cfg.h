#pragma once
// velotar.cfg as the benchmarks read and change it: 49 lines, each ended by
// CR LF, values known by their line.

#include "tests/support/config_lines.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vt::bench {

constexpr std::size_t kConfigLines = testing::cfg::line_count;
// Lines from 1: the automatic start in seconds (0 is off), the LED delay, the
// scroll delay, the external program of F3.
constexpr int kAutostartLine = testing::cfg::autostart_seconds,
              kLedDelayLine = testing::cfg::led_delay,
              kScrollDelayLine = testing::cfg::scroll_delay,
              kExternalProgramLine = testing::cfg::external_program;

// The lines of velotar.cfg without their CR LF. A line without CR LF, a count
// other than kConfigLines or an automatic start, LED delay or scroll delay
// that is not a number is a BenchFailure naming the file.
std::vector<std::string> config_lines(const std::string& path);

// Writes the lines, each ended by CR LF; a failed write is a BenchFailure.
void write_config(const std::string& path, const std::vector<std::string>& lines);

// Replaces line n (from 1) of a CR LF file and leaves the rest as it is; a
// file of fewer lines is a BenchFailure.
void replace_line(const std::string& path, int n, const std::string& value);

} // namespace vt::bench
