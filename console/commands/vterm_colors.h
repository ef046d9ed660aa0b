#pragma once
// The terminal emulator's colours as the PC's 16: the eight ANSI colours in
// the PC's order, their bright forms as 8..15, and anything from the 256-
// colour palette or given as RGB as the nearest PC colour.

#include <vterm.h>

namespace vt {

// Foreground 0..15; the terminal's default foreground is 7.
int pc_foreground(const VTermState* state, const VTermColor& color);
// Background 0..7 (the PC has no bright backgrounds); the default is 0.
int pc_background(const VTermState* state, const VTermColor& color);

} // namespace vt
