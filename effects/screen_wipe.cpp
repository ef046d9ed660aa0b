#include "effects/screen_wipe.h"

namespace vt {

namespace {
constexpr int kWipeSteps = 24;
}

void wipe_screen(Console& console, const MenuConfig& config, SharedFlags& flags) {
    console.console_text_window(2, 25);
    console.console_locate(24, 1);
    for (int step = 0; step < kWipeSteps; ++step) {
        console.console_print("");
        console.pause(config.scroll_delay);
    }
    console.console_locate(4, 1);
    flags.led_until_escape = false;
}

void quit_program(Console& console, const MenuConfig& config, SharedFlags& flags) {
    wipe_screen(console, config, flags);
    console.console_color(7, 0);
    console.end_program();
}

} // namespace vt
