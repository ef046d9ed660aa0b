#pragma once
// What the terminal tests share: comparing an emulated terminal with the PC
// screen it should show.

#include "console/screen_model.h"
#include "console/testing/pty_harness.h"

#include <string>
#include <vector>

namespace vt::testing {

// The differences between what the terminal shows and the cells and cursor
// it should show, a few of them named; "" when it shows them exactly. The
// foreground and blinking of blanks are not compared (nothing shows them);
// with characters_exact off, only ASCII characters are.
std::string screen_differences(const TerminalEmulator& term, const Frame& cells, CursorPos cursor,
                               bool characters_exact = true);
// The same for a terminal of rows rows that shows the screen from row first
// on (a terminal of 24 rows shows 1 to 24, or 2 to 25); the cursor is the
// terminal's.
std::string view_differences(const TerminalEmulator& term, const Frame& cells, int first, int rows,
                             CursorPos cursor, bool characters_exact = true);

// The screen the program's own logic shows after the keys (each a second
// after the one before), run headless on the files of the working directory:
// once it waits with no key left, or a second after the last key for a
// screen that never stops polling.
ScreenModel headless_screen(const std::vector<std::string>& keys = {});

} // namespace vt::testing
