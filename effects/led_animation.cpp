#include "effects/led_animation.h"

#include "console/key_text.h"

namespace vt {

namespace {
constexpr int kNumLock = 32;
constexpr int kCapsLock = 64;
constexpr int kScrollLock = 16;
constexpr int kRounds = 5;
} // namespace

void play_led_animation(Console& console, const MenuConfig& config, const SharedFlags& flags) {
    bool first_pass = true;
    for (int pass = 1;; ++pass) {
        // The first pass lights Num Lock and Caps Lock, every later one all
        // three in turn; two LEDs together (48) are never shown.
        for (int v = kScrollLock; v <= kCapsLock; v += 16) {
            if (first_pass && v == kScrollLock) {
                v = kNumLock;
                first_pass = false;
            }
            if (v == kNumLock + kScrollLock) v = kCapsLock;
            console.set_keyboard_flags(v);
            const std::string key = console.poll_key();
            if (key == kEscapeKey) {
                console.set_keyboard_flags(0);
                return;
            }
            console.pause(config.led_delay * 100);
        }
        if (pass == kRounds && !flags.led_until_escape) {
            console.set_keyboard_flags(0);
            return;
        }
    }
}

} // namespace vt
