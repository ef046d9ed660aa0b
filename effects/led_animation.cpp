#include "effects/led_animation.h"

#include "console/key_text.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace vt {

namespace {

constexpr int kRounds = 5;
// The longest pause a step may take, whatever the count: five times what the
// slowest count the configuration suggests gives, so that a count of 1e30
// cannot hold every key for years.
constexpr Micros kLongestPause = 250'000;
constexpr double kMostIterations = kLongestPause / kMicrosPerIteration;
// The first pass lights Num Lock and Caps Lock, every later one all three in
// turn; two lights together are never shown.
constexpr std::uint8_t kFirstPass[] = {keyboard_flag::num_lock, keyboard_flag::caps_lock};
constexpr std::uint8_t kLaterPass[] = {keyboard_flag::scroll_lock, keyboard_flag::num_lock,
                                       keyboard_flag::caps_lock};

} // namespace

void play_led_animation(Console& console, const MenuConfig& config, const SharedFlags& flags) {
    for (int pass = 1;; ++pass) {
        const std::span<const std::uint8_t> lights =
            pass == 1 ? std::span<const std::uint8_t>(kFirstPass) : kLaterPass;
        for (const std::uint8_t light : lights) {
            console.set_keyboard_flags(light);
            const std::string key = console.poll_key();
            if (key == kEscapeKey) {
                console.set_keyboard_flags(0);
                return;
            }
            console.pause(std::min(config.led_delay * 100, kMostIterations));
        }
        if (pass == kRounds && !flags.led_until_escape) {
            console.set_keyboard_flags(0);
            return;
        }
    }
}

} // namespace vt
