// The main loop and its key dispatch table.

#include "app/application.h"
#include "console/key_text.h"
#include "editor/parameter_editor.h"
#include "effects/led_animation.h"
#include "effects/screen_wipe.h"
#include "launch/driver_start.h"
#include "screens/greetings.h"
#include "screens/main_screen.h"
#include "screens/status_panels.h"

#include <optional>
#include <string>

namespace vt {

namespace {

// What runs before a row's action. Escape switches the timer off before the
// animation, so that the autostart cannot fire inside it; the function keys
// let it fire there.
enum class Before { animation_then_timer_off, timer_off_then_animation };

} // namespace

struct App::KeyRow {
    std::string key; // as poll_key returns it, upper-cased
    // Whether the row applies with this configuration.
    bool (*applies)(const MenuConfig& config);
    Before before;
    void (*action)(App& app);
    // The entry of the start-up sequence to continue at once the action is
    // done; none goes back into this pass (whose remaining rows cannot match
    // the same key). The quitting actions never return.
    std::optional<Entry> restart;
};

const std::vector<App::KeyRow>& App::key_rows() {
    const auto always = [](const MenuConfig&) { return true; };
    static const std::vector<KeyRow> rows = {
        {extended_key(scan::f1), always, Before::animation_then_timer_off,
         [](App& a) {
             run_parameter_editor(a.console_, a.config_, a.settings_, a.editor_, a.flags_,
                                  Driver::pctnc);
         },
         Entry::reload_parameters},
        {extended_key(scan::f2), always, Before::animation_then_timer_off,
         [](App& a) {
             run_parameter_editor(a.console_, a.config_, a.settings_, a.editor_, a.flags_,
                                  Driver::tfpcx);
         },
         Entry::reload_parameters},
        {extended_key(scan::f3), always, Before::animation_then_timer_off,
         [](App& a) { run_dos_shell(a.console_, a.config_, a.flags_); }, Entry::rebuild_screen},
        {extended_key(scan::f5), always, Before::animation_then_timer_off,
         [](App& a) { start_drivers(a.console_, a.config_, a.settings_, a.flags_); },
         Entry::full_start},
        {extended_key(scan::shift_f5), always, Before::animation_then_timer_off,
         [](App& a) { start_drivers_verbose(a.console_, a.config_, a.settings_, a.flags_); },
         Entry::full_start},
        // The greetings are the one action after which the menu carries on,
        // its countdown started afresh.
        {extended_key(scan::f8), always, Before::animation_then_timer_off,
         [](App& a) {
             show_greetings(a.console_, a.config_, a.flags_);
             a.console_.interval_timer_on();
         },
         std::nullopt},
        {extended_key(scan::f10), always, Before::animation_then_timer_off,
         [](App& a) { quit_program(a.console_, a.config_, a.flags_); }, std::nullopt},
        {kEscapeKey, [](const MenuConfig& config) { return config.escape_keyword == "ESC"; },
         Before::timer_off_then_animation,
         [](App& a) { quit_program(a.console_, a.config_, a.flags_); }, std::nullopt},
    };
    return rows;
}

void App::main_loop() {
    // Each pass redraws the key bar and the panels, which writes the same
    // texts in the same colours into the same cells and leaves the cursor and
    // colours as they were, unless something between two passes drew: after
    // a wait, or a key no row takes, the redraw is left out.
    bool drawn = false;
    for (;;) {
        if (!drawn) {
            draw_key_bar(console_, config_);
            draw_pctnc_panel(console_, config_);
            draw_pctnc_values(console_, settings_);
            draw_tfpcx_panel(console_, config_);
            draw_tfpcx_values(console_, settings_);
            drawn = true;
        }
        std::string key = console_.poll_key();
        if (key.empty()) {
            // Nothing changes until a key arrives or the timer falls due.
            console_.wait_for_input();
            continue;
        }
        upper_case_key(key);

        for (const KeyRow& row : key_rows()) {
            if (key != row.key || !row.applies(config_)) continue;
            if (row.before == Before::timer_off_then_animation) console_.interval_timer_off();
            play_led_animation(console_, config_, flags_);
            if (row.before == Before::animation_then_timer_off) console_.interval_timer_off();
            row.action(*this);
            if (row.restart) throw Continue{*row.restart};
            drawn = false; // the action drew over the menu
            break;         // the first row that matches is the only one
        }
    }
}

} // namespace vt
