#include "effects/screen_wipe.h"

#include <algorithm>

namespace vt {

namespace {
constexpr int kWipeSteps = 24;
// The longest pause a step may take, whatever the count: several times the
// 15 ms of the slowest count the configuration suggests (3000), so that a
// count of 1e30 cannot hold the program for years.
constexpr Micros kLongestPause = 100'000;
constexpr double kMostIterations = kLongestPause / kMicrosPerIteration;
} // namespace

void wipe_screen(Console& console, const MenuConfig& config, SharedFlags& flags) {
    console.console_text_window(2, 25);
    console.console_locate(24, 1);
    for (int step = 0; step < kWipeSteps; ++step) {
        console.console_print("");
        console.pause(std::min(config.scroll_delay, kMostIterations));
    }
    console.console_locate(4, 1);
    flags.led_until_escape = false;
}

void quit_program(Console& console, const MenuConfig& config, SharedFlags& flags) {
    wipe_screen(console, config, flags);
    console.console_color(7, 0);
    console.end_program(ExitStatus::success);
}

} // namespace vt
