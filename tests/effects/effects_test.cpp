// The LED animation and the screen wipe on their own.

#include "effects/led_animation.h"
#include "effects/screen_wipe.h"
#include "tests/support/case_names.h"
#include "tests/support/keys.h"
#include "tests/support/program_run.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vt::testing {
namespace {

// Runs the LED animation and the screen wipe on a headless platform and checks what they leave
// behind. Each round builds a fresh bench, sets a delay and perhaps some timed keys, calls one
// effect, then reads the recorded LED values, the screen model or the clock. Because the clock is
// virtual, pauses are compared as exact microsecond totals. The flag led_until_escape concerns
// both effects: it makes the light run until Escape, and the wipe clears it.
struct Bench {
    Headless platform;
    // Members are initialized in declaration order, so platform must stay above console, whose
    // initializer uses it.
    Console console{platform.platform()};
    MenuConfig config;
    SharedFlags flags;
    Bench() { console.console_screen_mode(0); }
};

struct EndlessCase {
    const char* name;
    bool lights_shown;
    double led_delay;
    // The recorded values number one more than this, since the final 0 that darkens the light is
    // not counted.
    std::size_t lit_steps; // until and with the one that reads Escape
    Micros escape_read_at;
};
// GoogleTest finds this overload by argument type and prints the name instead of the raw bytes of
// the case.
void PrintTo(const EndlessCase& c, std::ostream* os) {
    *os << c.name;
}

class EndlessLight : public ::testing::TestWithParam<EndlessCase> {};

// Keys come at 1 ms and 2 ms, Escape at 100 ms; the light that runs until
// Escape swallows the others and ends dark.
TEST_P(EndlessLight, StepsAtItsPaceUntilEscape) {
    const EndlessCase& c = GetParam();
    Bench b;
    b.platform.leds.lights = c.lights_shown;
    b.config.led_delay = c.led_delay;
    b.flags.led_until_escape = true;
    b.platform.keys.add("x", 1'000);
    b.platform.keys.add(kF2, 2'000);
    b.platform.keys.add(kEscape, 100'000);
    play_led_animation(b.console, b.config, b.flags);
    const auto& v = b.platform.leds.values;
    // Fatal on a mismatch, because the lines below index the first two values and the last.
    ASSERT_EQ(v.size(), c.lit_steps + 1);
    EXPECT_EQ(v.back(), 0);
    EXPECT_EQ(v[0], 32);
    EXPECT_EQ(v[1], 64);
    // After the opening 32 and 64 the light cycles through 16, 32, 64: i = 2 gives 16 << 0, i = 4
    // gives 16 << 2, and i = 5 starts again at 16. The bound leaves out the closing 0.
    for (std::size_t i = 2; i + 1 < v.size(); ++i) EXPECT_EQ(v[i], 16 << ((i - 2) % 3)) << i;
    EXPECT_EQ(b.platform.keys.pending(), 0u);
    EXPECT_EQ(b.platform.clock.now(), c.escape_read_at);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndlessLight,
    ::testing::Values(
        // Every 4 ms at the least: steps at 0, 4, ..., 100 ms.
        EndlessCase{"lit without delay steps every 4 ms", true, 0, 26, 100'000},
        EndlessCase{"lit with a shorter delay steps every 4 ms", true, 1, 26, 100'000},
        // 2000 iterations of 5 us: every 10 ms.
        EndlessCase{"lit with a longer delay keeps it", true, 20, 11, 100'000},
        // Nothing shows the light: a step for each key, waiting in between,
        // at any delay.
        EndlessCase{"unlit without delay waits for each key", false, 0, 6, 100'000},
        EndlessCase{"unlit with a delay waits for each key", false, 100, 6, 100'000}),
    CaseName());

TEST(LedAnimation, PausesAreCountedFromTheDelay) {
    // A run has 14 pauses of delay * 100 iterations each, with the fraction dropped: 0.004 gives
    // 0.4 and so no pause, 0.027 gives 2.7 and so 2 iterations, 100 gives 10000 iterations or 50
    // ms.
    for (const auto& [delay, micros] : std::vector<std::pair<double, Micros>>{
             {0, 0}, {0.004, 0}, {0.027, 14 * 2 * kMicrosPerIteration}, {100, 14 * 10000 * 5}}) {
        Bench b;
        b.config.led_delay = delay;
        play_led_animation(b.console, b.config, b.flags);
        EXPECT_EQ(b.platform.clock.now(), micros) << delay;
        EXPECT_EQ(b.platform.leds.values.back(), 0);
    }
}

// The counts the configuration suggests keep their times; from five times the
// slowest (500) on, every pause lasts the longest.
TEST(LedAnimation, APauseLastsAtMostAQuarterSecondWhateverTheCount) {
    // The last two counts, 1e30 and infinity, fit no integer type, so the limit must act before
    // any conversion to one.
    const std::vector<std::pair<double, Micros>> steps = {
        {10, 5'000},    {45, 22'500},   {100, 50'000},   {500, 250'000},
        {501, 250'000}, {1e6, 250'000}, {1e30, 250'000}, {HUGE_VAL, 250'000}};
    for (const auto& [delay, step] : steps) {
        Bench b;
        b.config.led_delay = delay;
        play_led_animation(b.console, b.config, b.flags);
        EXPECT_EQ(b.platform.clock.now(), 14 * step) << delay;
    }
}

TEST(LedAnimation, EscapeEndsAtOnceWithoutPause) {
    Bench b;
    b.config.led_delay = 100;
    b.platform.keys.add(kEscape);
    play_led_animation(b.console, b.config, b.flags);
    // The first light is set before the key is looked at, then the light goes dark; one pause at
    // this delay would have moved the clock by 50 ms.
    EXPECT_EQ(b.platform.leds.values, (std::vector<int>{32, 0}));
    EXPECT_EQ(b.platform.clock.now(), 0);
}

TEST(ScreenWipe, ScrollsRowsAwayBelowTheTitle) {
    Bench b;
    b.console.console_locate(1, 1);
    b.console.console_print_inline("title");
    b.console.console_locate(10, 1);
    b.console.console_print_inline("middle");
    b.console.console_locate(25, 1);
    b.console.console_print_inline("bottom");
    // Set after the texts are printed, so that the attribute check below shows the emptied rows
    // take the current colour.
    b.console.console_color(7, 1);
    // Here the delay is the iteration count itself, not a hundredth of it as for the light: 2.7
    // becomes 2 iterations for each of 24 pauses, 240 us in all.
    b.config.scroll_delay = 2.7;
    b.flags.led_until_escape = true;
    wipe_screen(b.console, b.config, b.flags);
    const ScreenModel& s = b.console.model();
    EXPECT_EQ(cells_text(s, 1, 1, 5), "title");
    // The bottom line has moved from row 25 to row 2, which is 23 rows up; the text of row 10 left
    // the window on the way.
    EXPECT_EQ(cells_text(s, 2, 1, 6), "bottom");
    for (int r = 3; r <= 25; ++r) {
        EXPECT_EQ(row_text(s, r), std::string(80, ' ')) << r;
        EXPECT_EQ(s.at(r, 1).attr, make_attribute(7, 1)) << r;
    }
    EXPECT_EQ(s.row(), 4);
    EXPECT_EQ(s.col(), 1);
    EXPECT_EQ(s.window_top(), 2);
    EXPECT_EQ(s.window_bottom(), 25);
    EXPECT_FALSE(b.flags.led_until_escape);
    EXPECT_EQ(b.platform.clock.now(), 24 * 2 * kMicrosPerIteration);
}

TEST(ScreenWipe, APauseLastsAtMostATenthOfASecondWhateverTheCount) {
    // At 5 us for each unit, 800 gives 4 ms, and 20'000 is the last count below which the pause
    // still grows.
    const std::vector<std::pair<double, Micros>> steps = {
        {100, 500},        {800, 4'000},   {3000, 15'000},  {20'000, 100'000},
        {20'001, 100'000}, {1e9, 100'000}, {1e30, 100'000}, {HUGE_VAL, 100'000}};
    for (const auto& [delay, step] : steps) {
        Bench b;
        b.config.scroll_delay = delay;
        wipe_screen(b.console, b.config, b.flags);
        EXPECT_EQ(b.platform.clock.now(), 24 * step) << delay;
    }
}

TEST(ScreenWipe, NegativeDelayGivesNoPause) {
    Bench b;
    b.config.scroll_delay = -5;
    wipe_screen(b.console, b.config, b.flags);
    EXPECT_EQ(b.platform.clock.now(), 0);
    EXPECT_EQ(b.console.model().row(), 4);
}

} // namespace
} // namespace vt::testing
