#include "screens/driver_active_screen.h"

#include <string_view>

namespace vt {

namespace {

// Covers columns 1 to 79 of row 23, where the key bar was.
constexpr std::string_view kBlankLine =
    "                                                                               ";
static_assert(kBlankLine.size() == 79);

constexpr std::string_view kOrnament = " \xF0=\xF0                       \xF0=\xF0 ";
static_assert(kOrnament.size() == 31);

constexpr std::string_view kNotice = "PCTNC is nu actief!";
constexpr std::string_view kHint = " ALT-X to exit";

// Black on black: it hides the cursor, which takes the colour of its cell and
// stays on this block while the drivers' output goes to the null device.
constexpr std::string_view kCursorBlock = "\xDB";

} // namespace

void draw_driver_active_screen(Console& console) {
    console.console_color(7, 0);
    console.console_locate(23, 1);
    console.console_print(kBlankLine);

    console.console_color(7, 0);
    console.console_locate(19, 24);
    console.console_print(kOrnament);

    console.console_color(11, 0);
    console.console_locate(19, 30);
    console.console_print(kNotice);

    console.console_color(0);
    console.console_locate(23, 1);
    console.console_print(kCursorBlock);

    console.console_color(7, 0);
    console.console_locate(22, 32);
    console.console_print(kHint);
}

} // namespace vt
