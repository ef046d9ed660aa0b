#pragma once
// The outside parts the console needs, each behind a small interface with a
// real implementation (the terminal, the system clock, the keyboard LEDs, a
// pseudo-terminal for commands) and a headless one for tests (console/testing).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

class ScreenModel;

// Microseconds on a monotonic clock.
using Micros = std::int64_t;

class Clock {
  public:
    virtual ~Clock() = default;
    virtual Micros now() = 0;
    // Returns at or after t (immediately when t has passed).
    virtual void sleep_until(Micros t) = 0;
};

class KeySource {
  public:
    virtual ~KeySource() = default;
    // Never waits: "" when no key is waiting, one character for an ordinary
    // key, character 0 and the scan code for an extended key.
    virtual std::string poll() = 0;
    // Waits until a key is waiting or the clock reaches deadline (no deadline:
    // until a key). May return early.
    virtual void wait(std::optional<Micros> deadline) = 0;
    // Whether the start of a key is held, waiting for the rest (a lone Escape
    // until its short wait is over): a caller that watches the keyboard
    // itself polls again once that wait is over, or the key would wait for
    // the next one typed.
    virtual bool holds_part_of_a_key() const { return false; }
};

class Display {
  public:
    virtual ~Display() = default;
    // Shows the model; called whenever the program is about to wait.
    virtual void present(const ScreenModel& model) = 0;
    // Output written before the display mode is first set: it goes inline at
    // the terminal's cursor, like the output of any command, in the colours
    // of attr.
    virtual void write_inline(std::string_view cp437_text, bool line_end, std::uint8_t attr) = 0;
};

// The light bits of the PC's keyboard flag byte.
namespace keyboard_flag {
inline constexpr std::uint8_t scroll_lock = 16;
inline constexpr std::uint8_t num_lock = 32;
inline constexpr std::uint8_t caps_lock = 64;
} // namespace keyboard_flag

class Leds {
  public:
    virtual ~Leds() = default;
    // The keyboard flag byte; only its keyboard_flag bits light anything.
    virtual void set(std::uint8_t flags) = 0;
    // Whether the lights follow the byte at all: where the keyboard's lights
    // cannot be set, it is kept in memory only and nothing shows it.
    virtual bool shown() const = 0;
};

class CommandRunner {
  public:
    virtual ~CommandRunner() = default;
    // Runs the line through the command interpreter on the program's screen
    // and waits for it to end. Returns the interpreter's exit status (128 +
    // the signal's number when a signal ended it). RunError 7 or 5 when it
    // cannot be started.
    virtual int run(const std::string& line, ScreenModel& model) = 0;
};

// The set of outside parts a program run uses.
struct Platform {
    Clock& clock;
    KeySource& keys;
    Display& display;
    Leds& leds;
    CommandRunner& commands;
};

} // namespace vt
