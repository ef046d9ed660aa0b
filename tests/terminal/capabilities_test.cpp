// What the surroundings of a terminal change in how it is drawn on.
#include "console/terminal/capabilities.h"

#include <gtest/gtest.h>

namespace vt::testing {
namespace {

TEST(Capabilities, MultiplexersGetWhatTheyPassOn) {
    const struct {
        const char* name;
        TerminalSurroundings around;
        bool erase, repeat;
        ColorDepth colors;
    } cases[] = {
        {"a plain terminal", {}, true, true, ColorDepth::sixteen},
        {"a plain terminal claiming 24-bit colour",
         {false, false, "truecolor"},
         true,
         true,
         ColorDepth::truecolor},
        {"24bit is the other spelling", {false, false, "24bit"}, true, true, ColorDepth::truecolor},
        {"inside tmux", {true, false, ""}, false, false, ColorDepth::sixteen},
        {"inside tmux, which passes 24-bit colour on",
         {true, false, "truecolor"},
         false,
         false,
         ColorDepth::truecolor},
        {"inside screen", {false, true, ""}, false, false, ColorDepth::sixteen},
        {"inside screen with an inherited COLORTERM",
         {false, true, "truecolor"},
         false,
         false,
         ColorDepth::sixteen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalCapabilities caps = xterm_capabilities();
        adapt_to_surroundings(caps, c.around);
        EXPECT_EQ(caps.back_color_erase, c.erase);
        EXPECT_EQ(caps.repeat, c.repeat);
        EXPECT_EQ(caps.colors, c.colors);
    }
}

} // namespace
} // namespace vt::testing
