#pragma once
// The program's part in the notice that a terminal too small for the PC
// screen shows in its place: the notice's words, and what a key typed behind
// it does. The terminal layer decides when the notice stands, shows the words
// and hands each of the program's keys over; the program decides the rest.

#include "console/screen_model.h"

#include <string>

namespace vt {

// A terminal's size in cells.
struct TerminalSize {
    int rows = kRows;
    int cols = kCols;
};

class SizeNotice {
  public:
    virtual ~SizeNotice() = default;
    // The words for a terminal of the size found, which falls short of the
    // size needed; the terminal wraps them to its width.
    virtual std::string text(TerminalSize found, TerminalSize needed) const = 0;
    // A key typed for the program while the notice stands. Nothing behind
    // the notice gets it; this may end the program (ProgramEnd). Keys typed
    // for a running command never come here.
    virtual void key(const std::string& key) const = 0;
};

} // namespace vt
