#pragma once
// The application object: it owns the settings, the editor's state and the
// shared flags, runs the start-up sequence and the main loop, and holds the
// three error handlers.
//
// Control passes by continuation: an action that restarts the program throws
// Continue with the entry to start at, and run()'s loop (a trampoline) starts
// it, so the call depth never grows however often the program restarts.

#include "console/console.h"
#include "console/platform.h"
#include "editor/editor_state.h"
#include "settings/driver_settings.h"
#include "settings/menu_config.h"
#include "settings/shared_flags.h"

#include <vector>

namespace vt {

// Where the start-up sequence is entered; each entry runs on through the ones
// below it, and all end in the screen, the autostart timer and the main loop.
enum class Entry {
    full_start,        // velotar.cfg, the editor's markers, then as below
    reload_parameters, // the parameter-file handler registered, then as below
    read_parameters,   // velotar.dat read (again, once its handler wrote it)
    rebuild_screen,    // the screen alone
};

struct Continue {
    Entry entry;
};

class App {
  public:
    explicit App(Platform platform);
    // Runs the program to its end. Returns the exit status: 0 after F10, the
    // Escape quit and the first run's request to configure, 1 after every
    // other end (an error screen, a standard message, the terminal gone).
    int run();

    Console& console() { return console_; }
    MenuConfig& config() { return config_; }
    DriverSettings& settings() { return settings_; }
    EditorState& editor() { return editor_; }
    SharedFlags& flags() { return flags_; }
    // How many times the start-up sequence has been entered.
    long startups() const { return startups_; }

  private:
    [[noreturn]] void startup(Entry entry);
    [[noreturn]] void main_loop();
    // The main loop's keys, one row each (app/main_loop.cpp).
    struct KeyRow;
    static const std::vector<KeyRow>& key_rows();
    void arm_autostart();
    [[noreturn]] void autostart();

    void startup_error_handler(int code);
    void parameter_error_handler(int code);
    [[noreturn]] void unknown_error_screen(int code);
    [[noreturn]] void wrong_line_screen();
    [[noreturn]] void disk_error_screen();
    [[noreturn]] void unsupported_screen();
    void fatal_screen_head(bool reset_display);

    Console console_;
    MenuConfig config_;
    DriverSettings settings_;
    EditorState editor_;
    SharedFlags flags_;
    long startups_ = 0;
};

} // namespace vt
