#include "editor/parameter_editor.h"

#include "console/key_text.h"
#include "editor/option_lists.h"
#include "effects/led_animation.h"
#include "screens/main_screen.h"
#include "screens/panel_geometry.h"
#include "screens/status_panels.h"
#include "settings/parameter_file.h"

#include <string>

namespace vt {
namespace {

constexpr int kFirstRow = kFirstParameterRow;
constexpr int kLastRow = kLastParameterRow;
constexpr int kRowStep = kParameterRowStep;

const PanelColumns& panel_columns(Driver driver) {
    return driver == Driver::pctnc ? kPctncColumns : kTfpcxColumns;
}

const std::string kUp = extended_key(scan::up);
const std::string kDown = extended_key(scan::down);
const std::string kRight = extended_key(scan::right);
const std::string kLeft = extended_key(scan::left);
const std::string kSave = extended_key(scan::f10);

int wrapped(int row) {
    if (row > kLastRow) return kFirstRow;
    if (row < kFirstRow) return kLastRow;
    return row;
}

void erase_markers(Console& console, const EditorState& state) {
    // No colour is set here: the blanks take the colours in force.
    for (int row : {state.row_above, state.row_below}) {
        for (int col : {state.left_marker_col, state.right_marker_col}) {
            console.console_locate(row, col);
            console.console_print(" ");
        }
    }
}

void draw_markers(Console& console, EditorState& state) {
    console.console_color(state.left_marker_color, 0);
    // The colour of "<" is already set, so on the first pass on this row it
    // keeps the colour it had; from the next pass on it is light red.
    if (state.driver == Driver::pctnc && state.cursor_row == kPctncFixedRow) {
        state.left_marker_color = kMarkerEndColor;
        state.right_marker_color = kMarkerEndColor;
    }
    console.console_locate(state.cursor_row, state.left_marker_col);
    console.console_print("<");
    console.console_color(state.right_marker_color, 0);
    console.console_locate(state.cursor_row, state.right_marker_col);
    console.console_print(">");
}

void move_cursor(Console& console, const MenuConfig& config, EditorState& state, int rows) {
    if (state.driver == Driver::pctnc) {
        draw_pctnc_panel(console, config);
    } else {
        draw_tfpcx_panel(console, config);
    }
    state.cursor_row += rows;
    state.row_above += rows;
    state.row_below += rows;
    state.left_marker_color = kMarkerColor;
    state.right_marker_color = kMarkerColor;
}

void save(Console& console, const MenuConfig& config, const DriverSettings& settings,
          const SharedFlags& flags) {
    console.console_color(15, 0);
    console.console_locate(19, 31);
    console.console_print("Saving parameters");
    play_led_animation(console, config, flags);
    write_parameters(settings);
}

} // namespace

void run_parameter_editor(Console& console, const MenuConfig& config, DriverSettings& settings,
                          EditorState& state, const SharedFlags& flags, Driver driver) {
    const PanelColumns& columns = panel_columns(driver);
    state.driver = driver;
    state.left_marker_col = columns.left_marker();
    state.right_marker_col = columns.right_marker();
    state.left_marker_color = kMarkerColor;
    state.right_marker_color = kMarkerColor;
    draw_help_bar(console, config);
    state.cursor_row = kFirstRow;
    state.row_above = kLastRow;
    state.row_below = kFirstRow + kRowStep;

    // Passes repeat without end until F10 or Escape. A key-less pass after a
    // key-less pass draws exactly what the one before it drew (the first may
    // still settle colours: the blanks after the help bar, "<" on the fixed
    // row), so from then on waiting for a key shows the same screen.
    int idle_passes = 0;
    for (;;) {
        sync_option_indices(state, settings);
        erase_markers(console, state);
        draw_markers(console, state);

        state.key = console.poll_key();
        if (!state.key.empty()) {
            idle_passes = 0;
            upper_case_key(state.key);
            if (state.key == kUp) {
                move_cursor(console, config, state, -kRowStep);
            } else if (state.key == kDown) {
                move_cursor(console, config, state, kRowStep);
            } else if (state.key == kSave) {
                save(console, config, settings, flags);
                return;
            } else if (state.key == kRight) {
                step_option(console, state, settings, +1);
            } else if (state.key == kLeft) {
                step_option(console, state, settings, -1);
            } else if (state.key == kEscapeKey) {
                play_led_animation(console, config, flags);
                return;
            }
        } else {
            ++idle_passes;
        }

        state.cursor_row = wrapped(state.cursor_row);
        state.row_above = wrapped(state.row_above);
        state.row_below = wrapped(state.row_below);
        if (idle_passes >= 2) console.wait_for_input();
    }
}

} // namespace vt
