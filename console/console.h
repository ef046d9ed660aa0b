#pragma once
// The console: everything the program does to the screen, keyboard, keyboard
// lights, clock and command interpreter goes through here. It owns the PC
// screen model and the interval timer, and keeps the registered error handler
// and the handling state.
//
// Every operation on the screen, the keyboard and its lights, pauses, the
// timer's start and commands is a checkpoint: before it does anything, a due
// firing of the interval timer runs its handler. Switching the timer off, the
// failure bookkeeping and the program's end are none. The handler never runs
// in the middle of an operation, while it runs already, in the handling
// state, or while the timer is off.

#include "console/platform.h"
#include "console/run_error.h"
#include "console/screen_model.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// How the program ended, as its exit status tells whoever started it: a quit
// the operator asked for (and the first run's request to configure) is a
// success, every other end a failure.
enum class ExitStatus { success = 0, failure = 1 };

// Thrown to end the program; the program's outermost loop turns it into the
// exit status after the terminal has been restored.
struct ProgramEnd {
    // No default: every end says how it went.
    explicit ProgramEnd(ExitStatus s) : status(s) {}
    ExitStatus status;
};

// Time one counted pause iteration stands for.
inline constexpr Micros kMicrosPerIteration = 5;

// What was drawn reaches the display whenever the program waits (for a key,
// in a pause, while a command runs) and at its end, all of it in one piece. A
// program that keeps busy without waiting (its loops poll for keys or pause
// for counts too short to wait) still shows a change once it has stood
// unshown this long, counted from the first such poll or pause after it.
inline constexpr Micros kShowInterval = 4000;

class Console {
  public:
    explicit Console(Platform platform);

    // ---- screen ----
    void console_color(int fg, int bg);
    void console_color(int fg);
    void console_locate(int row, int col);
    void console_print(std::string_view text);
    void console_print_inline(std::string_view text);
    void console_print_number(long n);
    void console_text_window(int top, int bottom);
    void console_clear();
    void console_screen_mode(int mode);

    // ---- keyboard ----
    // Takes the waiting key, or returns "" at once.
    std::string poll_key();
    // Waits for a key or for the interval timer's next firing, whichever comes
    // first. The display is brought up to date before waiting.
    void wait_for_input();
    // The light bits of the keyboard flag byte (keyboard_flag::...).
    void set_keyboard_flags(int value);
    // Whether the keyboard's lights show the flag byte (Leds::shown).
    bool keyboard_lights_shown() const { return platform_.leds.shown(); }

    // ---- time ----
    // A counted pause of floor(iterations) iterations (none below 1), slept
    // rather than spun; the timer's checkpoints keep running inside it.
    void pause(double iterations);

    // ---- interval timer ----
    // Period in whole seconds, 1..86400, else RunError 5. Switches it on.
    void interval_timer_start(long period, std::function<void()> handler);
    // Switches it on with the last period and handler; no effect when it was
    // never given a period.
    void interval_timer_on();
    // Switches it off and discards a firing that is due.
    void interval_timer_off();

    // ---- chores ----
    // Runs work once, the first time the program waits for input, right after
    // the display has been brought up to date: start-up chores that the first
    // picture need not wait for. A program that ends before it ever waits
    // leaves them undone.
    void at_first_wait(std::function<void()> work);

    // ---- commands ----
    // Runs the line through the command interpreter; returns its exit status.
    int run_command(const std::string& line);

    // ---- failures ----
    void register_error_handler(std::function<void(int)> handler);
    // The program's own screen for a failure that reaches no handler (none
    // is registered, or one is at work already): it shows the code and ends
    // the program. A failure while it is drawn ends with the standard
    // message.
    void register_final_screen(std::function<void(int)> screen);
    void leave_handling_state() { handling_ = false; }
    // Passes a failure to the registered handler, or, with none registered or
    // in the handling state, to the final screen (without one, the program
    // ends with the standard message).
    [[noreturn]] void dispatch_failure(const RunError& failure);
    // The file the failure being handled concerns, or "".
    const std::string& failed_file() const { return failed_file_; }
    // Ends the program with the standard message for code, whatever handler
    // is registered: for failures no handler could work through, such as
    // memory running out.
    [[noreturn]] void end_with_standard_message(int code);
    // Program end: the display is brought up to date, then ProgramEnd.
    [[noreturn]] void end_program(ExitStatus status);

    // ---- for tests and benchmarks only: the program never calls these ----
    ScreenModel& model() { return model_; }
    const ScreenModel& model() const { return model_; }
    std::uint8_t keyboard_flags() const { return keyboard_flags_; }
    bool interval_timer_is_on() const { return timer_on_; }
    bool handling_state() const { return handling_; }

  private:
    // Brings the display up to date.
    void flush();
    // Runs a due timer firing.
    void checkpoint();
    // In a busy program: notes when the screen was first found changed since
    // it was shown, and shows it once that has stood for kShowInterval.
    void show_if_stood();
    void emit_inline(std::string_view text, bool line_end);
    // What the screen showed at some moment, to tell whether it changed.
    struct ScreenStamp {
        std::uint64_t generation = ~std::uint64_t{0};
        int row = 0;
        int col = 0;
        friend bool operator==(const ScreenStamp&, const ScreenStamp&) = default;
    };
    ScreenStamp stamp() const;

    Platform platform_;
    ScreenModel model_;
    std::uint8_t keyboard_flags_ = 0;

    ScreenStamp shown_; // when the display was last brought up to date
    // When a poll or a pause first found the screen changed since then.
    std::optional<Micros> unshown_since_;

    bool timer_on_ = false;
    bool timer_armed_ = false;
    long timer_period_ = 0;
    Micros timer_due_ = 0;
    std::function<void()> timer_handler_;

    std::function<void(int)> error_handler_;
    bool handling_ = false;
    std::function<void(int)> final_screen_;
    bool final_screen_drawn_ = false;
    std::string failed_file_;

    std::function<void()> first_wait_work_;
};

} // namespace vt
