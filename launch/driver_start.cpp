#include "launch/driver_start.h"

#include "effects/screen_wipe.h"
#include "launch/batch_file.h"
#include "launch/start_scripts.h"
#include "screens/command_failure_notice.h"
#include "screens/driver_active_screen.h"
#include "screens/main_screen.h"
#include "screens/status_panels.h"

namespace vt {

namespace {

// The colours the screen is dimmed with while the drivers run. They live in
// memory only: the restart reads velotar.cfg again and brings back its own.
constexpr double kDimTitleFg = 7;
constexpr double kDimTitleBg = 8;
constexpr double kDimLabels = 8;

constexpr int kRuleRow = 9;

// Runs the script and deletes it. When the interpreter could not be started,
// or could not run one of its programs, the operator is told so over the
// command's screen first, and the program goes on only after a key.
void run_and_remove(Console& console, const MenuConfig& config, const char* command,
                    const char* script) {
    try {
        const int status = console.run_command(command);
        if (const auto failure = command_failure(status))
            show_command_failure(console, config, script, *failure);
    } catch (const InterpreterNotStarted& e) {
        show_interpreter_failure(console, config, e.program(), e.why());
    }
    remove_batch_file(script);
}

} // namespace

void start_drivers(Console& console, MenuConfig& config, const DriverSettings& settings,
                   SharedFlags& flags) {
    config.title_fg = kDimTitleFg;
    config.title_bg = kDimTitleBg;
    config.label_color = kDimLabels;
    draw_title_bar(console, config);
    draw_pctnc_panel(console, config);
    draw_tfpcx_panel(console, config);
    draw_driver_active_screen(console);

    const bool terminal = is_yes(settings.terminal_mode);
    if (terminal) {
        // PCTNC runs as a terminal on the whole screen under the dimmed title
        // bar; the script's banner starts at the top.
        wipe_screen(console, config, flags);
        console.console_text_window(1, 25);
    }
    write_batch_file(kDriverScriptName, driver_start_script(settings, config));
    if (terminal) {
        console.console_locate(kRuleRow, 1);
        console.console_print(terminal_rule());
        console.console_locate(1, 1);
    }
    run_and_remove(console, config, kDriverScriptCommand, kDriverScriptName);
}

void start_drivers_verbose(Console& console, const MenuConfig& config,
                           const DriverSettings& settings, SharedFlags& flags) {
    wipe_screen(console, config, flags);
    write_batch_file(kDriverScriptName, verbose_start_script(settings, config));
    run_and_remove(console, config, kDriverScriptCommand, kDriverScriptName);
}

void run_dos_shell(Console& console, const MenuConfig& config, SharedFlags& flags) {
    wipe_screen(console, config, flags);
    write_batch_file(kShellScriptName, shell_script(config));
    run_and_remove(console, config, kShellScriptCommand, kShellScriptName);
    console.console_text_window(1, 25);
}

} // namespace vt
