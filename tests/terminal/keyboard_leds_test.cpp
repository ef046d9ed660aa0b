// The keyboard flag byte's lock bits to the console's light bits.
#include "console/terminal/keyboard_leds.h"

#include <gtest/gtest.h>

#include <linux/kd.h>
#include <unistd.h>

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

TEST(KeyboardLeds, ElsewhereTheByteStaysInMemoryOnly) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        KeyboardLeds leds(fds[0]);
        EXPECT_EQ(leds.console_fd(), -1);
        leds.set(112);
        leds.restore();
    }
    close(fds[0]);
    close(fds[1]);
}

} // namespace
} // namespace vt::testing
