#pragma once
// The parameter editor's variables. They live for the whole run; the option
// indices in particular are never reset.

#include "screens/panel_geometry.h"

#include <array>
#include <string>

namespace vt {

enum class Driver { pctnc, tfpcx };

// Index into EditorState::option_index, one per parameter.
enum class Parameter {
    tfpcx_com,
    tfpcx_baud,
    tfpcx_buffers,
    tfpcx_channels,
    tfpcx_ini,
    pctnc_com,
    pctnc_irq,
    pctnc_baud,
    terminal_mode,
};
inline constexpr int kParameterCount = 9;

struct EditorState {
    Driver driver = Driver::pctnc;
    int left_marker_col = kPctncColumns.left_marker();
    int right_marker_col = kPctncColumns.right_marker();
    int left_marker_color = 10;
    int right_marker_color = 10;
    int cursor_row = kFirstParameterRow;
    int row_above = kLastParameterRow;
    int row_below = kFirstParameterRow + kParameterRowStep;
    std::string key;
    // Entry numbers start at 10; 0 until a parameter has been found in its list.
    std::array<int, kParameterCount> option_index{};
};

} // namespace vt
