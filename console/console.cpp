/*
 * Runs a due timer firing before most operations, applies the operation to the screen model, and
 * leaves the display untouched until a wait, a command, an overdue change or the program's end
 * flushes the whole model. The stamp of the last flush tells later polls and short pauses whether
 * anything is still unshown. Failures climb from the registered handler to the final screen to the
 * standard message, with the handling flag choosing the step and also silencing the timer. A
 * handler that simply returns ends the program, since ProgramEnd is thrown after it.
 */
#include "console/console.h"

#include "console/numbers.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace vt {

Console::Console(Platform platform) : platform_(platform) {}

void Console::checkpoint() {
    if (!timer_on_ || handling_) return;
    if (platform_.clock.now() < timer_due_) return;
    // From the firing until it is switched on again the timer stays quiet,
    // which also keeps it from re-entering its own handler.
    timer_on_ = false;
    timer_handler_();
}

void Console::show_if_stood() {
    // The stamp holds the generation and the cursor, so a cursor moved away and back again counts
    // as nothing to show.
    if (stamp() == shown_) {
        unshown_since_.reset();
        return;
    }
    const Micros now = platform_.clock.now();
    // The first poll that finds a change only starts the count: found at 10000, the change is
    // shown by the first poll at 14000 or later.
    if (!unshown_since_) {
        unshown_since_ = now;
    } else if (now - *unshown_since_ >= kShowInterval) {
        flush();
    }
}

void Console::flush() {
    platform_.display.present(model_);
    shown_ = stamp();
    unshown_since_.reset();
}

Console::ScreenStamp Console::stamp() const {
    return ScreenStamp{model_.generation(), model_.row(), model_.col()};
}

void Console::emit_inline(std::string_view text, bool line_end) {
    // Text goes straight to the display only while the model has no display set; the callers give
    // it to the model in either case.
    if (!model_.display_set()) platform_.display.write_inline(text, line_end, model_.attribute());
}

void Console::console_color(int fg, int bg) {
    checkpoint();
    model_.color(fg, bg);
}

void Console::console_color(int fg) {
    checkpoint();
    model_.color(fg);
}

void Console::console_locate(int row, int col) {
    checkpoint();
    model_.locate(row, col);
}

void Console::console_print(std::string_view text) {
    checkpoint();
    emit_inline(text, true);
    model_.print(text);
}

void Console::console_print_inline(std::string_view text) {
    checkpoint();
    emit_inline(text, false);
    model_.print_inline(text);
}

void Console::console_print_number(long n) {
    checkpoint();
    emit_inline(number_text(n), true);
    model_.print_number(n);
}

void Console::console_text_window(int top, int bottom) {
    checkpoint();
    model_.text_window(top, bottom);
}

void Console::console_clear() {
    checkpoint();
    model_.clear();
}

void Console::console_screen_mode(int mode) {
    checkpoint();
    model_.screen_mode(mode);
}

std::string Console::poll_key() {
    checkpoint();
    show_if_stood();
    return platform_.keys.poll();
}

void Console::wait_for_input() {
    checkpoint();
    flush();
    // The member is emptied before the work runs, so work that itself waits for input does not
    // start a second time.
    if (first_wait_work_) std::exchange(first_wait_work_, nullptr)();
    std::optional<Micros> deadline;
    // Read after the first-wait work, which may have started or stopped the timer.
    if (timer_on_ && !handling_) deadline = timer_due_;
    platform_.keys.wait(deadline);
    // A wait that ended at the timer's deadline runs the handler here, before the caller goes on.
    checkpoint();
}

void Console::at_first_wait(std::function<void()> work) {
    first_wait_work_ = std::move(work);
}

void Console::set_keyboard_flags(int value) {
    checkpoint();
    // Checked before anything is stored, so a refused value leaves both the flags and the lights
    // as they were.
    if (value < 0 || value > 255) throw RunError(error_code::illegal_function_call);
    keyboard_flags_ = static_cast<std::uint8_t>(value);
    platform_.leds.set(keyboard_flags_);
}

void Console::pause(double iterations) {
    checkpoint();
    const double whole = std::floor(iterations);
    // Written as a negation so that NaN, which fails every comparison, also counts as no pause.
    if (!(whole >= 1.0)) {
        show_if_stood();
        return;
    }
    flush();
    // 1000.7 iterations give 1000 * 5 = 5000 microseconds. The cap keeps huge or infinite counts
    // within what the cast and the sum below can hold.
    const double span = std::min(whole * static_cast<double>(kMicrosPerIteration), 1e15);
    const Micros deadline = platform_.clock.now() + static_cast<Micros>(span);
    // The deadline stays fixed while the timer is looked at afresh each round, because a handler
    // may switch it on again; time spent in the handler counts towards the pause.
    for (;;) {
        checkpoint();
        const Micros now = platform_.clock.now();
        if (now >= deadline) return;
        Micros until = deadline;
        if (timer_on_ && !handling_) until = std::min(until, timer_due_);
        platform_.clock.sleep_until(until);
    }
}

void Console::interval_timer_start(long period, std::function<void()> handler) {
    checkpoint();
    if (period < 1 || period > 86400) throw RunError(error_code::illegal_function_call);
    timer_period_ = period;
    timer_handler_ = std::move(handler);
    // Never cleared again, so switching the timer off keeps the period and handler for a later
    // interval_timer_on.
    timer_armed_ = true;
    timer_on_ = true;
    timer_due_ = platform_.clock.now() + period * 1000000LL;
}

void Console::interval_timer_on() {
    checkpoint();
    if (!timer_armed_) return;
    timer_on_ = true;
    // A full period counts from now, even when the timer was already running.
    timer_due_ = platform_.clock.now() + timer_period_ * 1000000LL;
}

void Console::interval_timer_off() {
    timer_on_ = false;
}

int Console::run_command(const std::string& line) {
    checkpoint();
    flush();
    const Micros start = platform_.clock.now();
    int status = 0;
    try {
        status = platform_.commands.run(line, model_);
    } catch (const std::bad_alloc&) {
        // Turned into the program's own error, so that it can take the same path as other
        // failures.
        throw RunError(error_code::out_of_memory);
    }
    // The timer does not count while a command runs.
    timer_due_ += platform_.clock.now() - start;
    // A cursor left below the text window comes back into it by a line end.
    if (model_.row() > model_.window_bottom()) {
        model_.set_cursor(model_.window_bottom(), model_.col());
        model_.new_line();
    }
    flush();
    return status;
}

void Console::register_error_handler(std::function<void(int)> handler) {
    error_handler_ = std::move(handler);
}

void Console::register_final_screen(std::function<void(int)> screen) {
    final_screen_ = std::move(screen);
}

void Console::dispatch_failure(const RunError& failure) {
    failed_file_ = failure.file();
    if (!error_handler_ || handling_) {
        if (!final_screen_ || final_screen_drawn_) end_with_standard_message(failure.code());
        // Both flags are set before drawing: a failure raised by the final screen comes back here
        // and finds it drawn, which leads to the standard message instead of an endless round.
        handling_ = true;
        final_screen_drawn_ = true;
        final_screen_(failure.code());
    } else {
        handling_ = true;
        error_handler_(failure.code());
    }
    end_program(ExitStatus::failure);
}

void Console::end_with_standard_message(int code) {
    handling_ = true;
    emit_inline(standard_message(code), true);
    // Printed on the model directly, as console_print would pass a checkpoint first.
    model_.print(standard_message(code));
    end_program(ExitStatus::failure);
}

void Console::end_program(ExitStatus status) {
    flush();
    throw ProgramEnd{status};
}

} // namespace vt
