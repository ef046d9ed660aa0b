#pragma once
// The keyboard's lock lights. On a Linux virtual console the lights follow
// the program's keyboard flag byte; elsewhere the byte stays in memory only
// (the console keeps it) and nothing shows. At the end the lights go back to
// showing the keyboard's own lock states.

#include "console/platform.h"

namespace vt {

class KeyboardLeds : public Leds {
  public:
    // fd: the terminal; its lights are used when it is a virtual console.
    explicit KeyboardLeds(int fd);
    ~KeyboardLeds() override;
    KeyboardLeds(const KeyboardLeds&) = delete;
    KeyboardLeds& operator=(const KeyboardLeds&) = delete;

    void set(std::uint8_t flags) override;
    bool shown() const override { return fd_ >= 0; }
    // Gives the lights back to the keyboard.
    void restore();
    // The descriptor whose lights are driven, or -1.
    int console_fd() const { return fd_; }

  private:
    int fd_ = -1;
    bool changed_ = false;
};

// The console's light bits (Scroll 1, Num 2, Caps 4) for a keyboard flag byte
// (Scroll 16, Num 32, Caps 64).
unsigned char led_bits(std::uint8_t flags);

// Gives a console's lights back to its keyboard; async-signal-safe.
void release_keyboard_leds(int fd);

} // namespace vt
