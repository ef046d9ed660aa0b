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

// The light that runs until Escape steps no faster than this, whatever the
// delay count: quicker than the eye follows it would only keep the machine
// busy.
constexpr Micros kEndlessStep = 4000;
constexpr double kEndlessStepIterations = static_cast<double>(kEndlessStep / kMicrosPerIteration);

// What follows a lit step whose key was not Escape: the pause of the delay
// count, or, for the light that runs until Escape, at least kEndlessStep.
// Where no light shows that one, stepping on changes nothing anyone sees: it
// waits for a key (or the timer) instead.
void after_step(Console& console, const MenuConfig& config, bool endless, bool got_key) {
    const double iterations = std::min(config.led_delay * 100, kMostIterations);
    if (!endless) {
        console.pause(iterations);
    } else if (!console.keyboard_lights_shown()) {
        if (!got_key) console.wait_for_input();
    } else {
        console.pause(iterations >= kEndlessStepIterations ? iterations : kEndlessStepIterations);
    }
}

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
            after_step(console, config, flags.led_until_escape, !key.empty());
        }
        if (pass == kRounds && !flags.led_until_escape) {
            console.set_keyboard_flags(0);
            return;
        }
    }
}

} // namespace vt
