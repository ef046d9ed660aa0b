/*
 * Runs the program as passes through one start-up sequence that is left only by an exception.
 * run() catches it: Continue names the entry for the next pass, RunError is kept and handed to the
 * registered handler when the next pass begins, and ProgramEnd carries the exit status out.
 * startup() changes the handler as it goes, so the stage reached decides who answers a failure.
 * The error screens share one head and finish in end_program.
 */
#include "app/application.h"

#include "console/numbers.h"
#include "console/run_error.h"
#include "launch/driver_start.h"
#include "screens/main_screen.h"
#include "settings/config_file.h"
#include "settings/error_banner.h"
#include "settings/parameter_file.h"

#include <new>
#include <optional>
#include <string>

namespace vt {

App::App(Platform platform) : console_(platform) {
    // A failure while a handler is at work (the default files cannot be
    // written, say) shows its code on the program's own screen, not a bare
    // message.
    console_.register_final_screen([this](int code) { unknown_error_screen(code); });
}

int App::run() {
    // No save runs before the first key: the look through the folder for
    // what killed saves left waits until the menu shows.
    console_.at_first_wait(remove_unfinished_saves);
    Entry next = Entry::full_start;
    std::optional<RunError> failure;
    for (;;) {
        try {
            if (failure) {
                const RunError f = *failure;
                // Cleared before the dispatch, because the handlers leave by throwing: a failure
                // still set would be dispatched again on the next pass.
                failure.reset();
                console_.dispatch_failure(f);
            }
            startup(next);
        } catch (const Continue& c) {
            next = c.entry;
        } catch (const RunError& e) {
            // Only stored here: an exception thrown inside a catch clause is not seen by the
            // clauses beside it, so the handler has to run within the try of the next pass.
            failure = e;
        } catch (const ProgramEnd& end) {
            return static_cast<int>(end.status);
        } catch (const std::bad_alloc&) {
            // Memory ran out: no handler could draw its screen, and whatever
            // was under way is lost. The standard message and the end, as the
            // PC gave them.
            try {
                console_.end_with_standard_message(error_code::out_of_memory);
            } catch (const ProgramEnd& end) {
                return static_cast<int>(end.status);
            }
        }
    }
}

// The entry picks the case where the fall-through begins. After parameter_error_handler, for
// example, read_parameters skips both registrations, and the parameter handler of the earlier pass
// stays in force for the second reading.
void App::startup(Entry entry) {
    ++startups_;
    switch (entry) {
    case Entry::full_start:
        console_.register_error_handler([this](int code) { startup_error_handler(code); });
        if (!read_config(config_)) wrong_line_screen();
        editor_.left_marker_color = 10;
        editor_.right_marker_color = 10;
        [[fallthrough]];
    case Entry::reload_parameters:
        console_.register_error_handler([this](int code) { parameter_error_handler(code); });
        [[fallthrough]];
    case Entry::read_parameters:
        read_parameters(settings_);
        [[fallthrough]];
    case Entry::rebuild_screen:
        break;
    }
    console_.console_screen_mode(0);
    console_.console_color(7, 0);
    console_.console_clear();
    // Replaces the parameter handler once the files are read: without this, a failure in the main
    // loop would write the default parameters.
    console_.register_error_handler([this](int code) { unknown_error_screen(code); });
    console_.leave_handling_state();
    draw_title_bar(console_, config_);
    flags_.led_until_escape = false;
    arm_autostart();
    main_loop();
}

void App::arm_autostart() {
    if (config_.autostart_seconds == 0) return;
    const long period = to_whole_long(config_.autostart_seconds);
    console_.interval_timer_start(period, [this] { autostart(); });
}

// Runs as the timer's callback; its Continue unwinds up to run(). Starting at full_start reads the
// configuration again and ends in arm_autostart(), so the countdown begins anew.
void App::autostart() {
    start_drivers(console_, config_, settings_, flags_);
    throw Continue{Entry::full_start};
}

// ---- error handlers --------------------------------------------------------

void App::startup_error_handler(int code) {
    // No break follows the screens, since they are noreturn. Input that ends too early gets the
    // same screen as a configuration for which read_config returns false.
    switch (code) {
    case error_code::input_past_end:
        wrong_line_screen();
    case error_code::file_not_found:
        write_default_config(console_);
    case error_code::permission_denied:
        disk_error_screen();
    case error_code::illegal_function_call:
        unsupported_screen();
    default:
        unknown_error_screen(code);
    }
}

// The code is ignored: whichever failure came, the defaults are written and then read back.
void App::parameter_error_handler(int) {
    write_default_parameters();
    throw Continue{Entry::read_parameters};
}

void App::fatal_screen_head(bool reset_display) {
    if (reset_display) {
        // The second change leaves mode 0, the one startup() sets, in force for the banner.
        console_.console_screen_mode(12);
        console_.console_screen_mode(0);
    }
    print_error_banner(console_);
    console_.console_color(12);
    console_.console_print("ERROR!!");
}

void App::wrong_line_screen() {
    fatal_screen_head(true);
    console_.console_color(7);
    console_.console_print("There is a wrong line in the file  VELOTAR.CFG !");
    console_.console_print("If you can't find it, then delete VELOTAR.CFG and start again.");
    console_.end_program(ExitStatus::failure);
}

void App::unknown_error_screen(int code) {
    fatal_screen_head(true);
    console_.console_color(7);
    console_.console_print_inline("Unknown error: ");
    console_.console_print_number(code);
    // Which file failed, where a file did: the code alone does not say.
    if (!console_.failed_file().empty())
        console_.console_print(console_.failed_file() + ": " + std::string(standard_message(code)));
    console_.end_program(ExitStatus::failure);
}

void App::disk_error_screen() {
    fatal_screen_head(false);
    console_.console_color(7);
    console_.console_print("Sorry, disk is not ready!!");
    console_.console_print("It is write protected or it is crashed!");
    console_.console_print("Correct this problem and start again.");
    console_.end_program(ExitStatus::failure);
}

void App::unsupported_screen() {
    fatal_screen_head(false);
    console_.console_color(7);
    console_.console_print("This computer won`t support one of the routines in this programm!!!");
    console_.console_print("ErrorCode = 5");
    console_.end_program(ExitStatus::failure);
}

} // namespace vt
