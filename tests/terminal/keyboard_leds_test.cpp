// The keyboard flag byte's lock bits to the console's light bits.
#include "console/terminal/keyboard_leds.h"

#include <gtest/gtest.h>

#include <linux/kd.h>
#include <pty.h>
#include <unistd.h>

#include <string>

namespace vt::testing {
namespace {

TEST(KeyboardLeds, EachLockFlagLightsItsOwnLightAndNoOtherBitDoes) {
    struct {
        std::uint8_t flags;
        unsigned char lights;
    } const table[] = {
        {0, 0},    {16, LED_SCR}, {32, LED_NUM}, {64, LED_CAP}, {112, LED_SCR | LED_NUM | LED_CAP},
        {0x8F, 0}, // the other bits light nothing
    };
    for (auto [flags, lights] : table) EXPECT_EQ(led_bits(flags), lights) << int(flags);
}

// On a terminal that is no virtual console (a pseudo-terminal, as under any
// terminal program) no light is driven and nothing reaches the terminal: the
// byte lives only in the console's memory.
TEST(KeyboardLeds, ElsewhereTheByteStaysInMemoryOnly) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
        KeyboardLeds leds(slave);
        EXPECT_EQ(leds.console_fd(), -1);
        EXPECT_FALSE(leds.shown());
        leds.set(112);
        leds.restore();
        leds.set(32);
    }
    // A byte of our own after them: what the terminal got ends with it.
    ASSERT_EQ(write(slave, "!", 1), 1);
    std::string seen;
    char c = 0;
    while (seen.empty() || seen.back() != '!') {
        ASSERT_EQ(read(master, &c, 1), 1);
        seen.push_back(c);
    }
    EXPECT_EQ(seen, "!");
    close(master);
    close(slave);
}

} // namespace
} // namespace vt::testing
