#include "console/terminal/keyboard_leds.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

namespace vt {

namespace {
// Any value above the three light bits hands the lights back to the keyboard.
constexpr unsigned long kKeyboardOwnsLights = 0xFF;
} // namespace

unsigned char led_bits(std::uint8_t flags) {
    unsigned char bits = 0;
    if (flags & keyboard_flag::scroll_lock) bits |= LED_SCR;
    if (flags & keyboard_flag::num_lock) bits |= LED_NUM;
    if (flags & keyboard_flag::caps_lock) bits |= LED_CAP;
    return bits;
}

void release_keyboard_leds(int fd) {
    if (fd >= 0) ioctl(fd, KDSETLED, kKeyboardOwnsLights);
}

KeyboardLeds::KeyboardLeds(int fd) {
    char state = 0;
    // Only a virtual console answers this.
    if (ioctl(fd, KDGETLED, &state) == 0) fd_ = fd;
}

KeyboardLeds::~KeyboardLeds() {
    restore();
}

void KeyboardLeds::set(std::uint8_t flags) {
    if (fd_ < 0) return;
    if (ioctl(fd_, KDSETLED, static_cast<unsigned long>(led_bits(flags))) == 0) changed_ = true;
}

void KeyboardLeds::restore() {
    if (!changed_) return;
    release_keyboard_leds(fd_);
    changed_ = false;
}

} // namespace vt
