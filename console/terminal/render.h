#pragma once
// The bytes that bring a terminal from one picture of the PC screen to the
// next. Pure: no I/O, no state between calls, so every case can be tested by
// feeding the bytes to a terminal emulator.
//
// Contract with the terminal between calls: the cursor stands where the last
// picture put it, the alternate character set is off, and the colours and
// attributes are unknown (each call sets them before its first character).

#include "console/screen_model.h"
#include "console/size_notice.h"
#include "console/terminal/capabilities.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vt {

// What the terminal shows from its top-left corner: the first rows rows of
// cells (all 25, or a view of 24) and the hardware cursor (1-based, within
// them; the column is 1..80, a cursor past the end of a row shows on column
// 80), and whether the cursor shows. Rows beyond rows are not shown.
struct ScreenImage {
    Frame cells{};
    int rows = kRows;
    int cursor_row = 1;
    int cursor_col = 1;
    bool cursor_visible = false;
    friend bool operator==(const ScreenImage& a, const ScreenImage& b) {
        return a.rows == b.rows && a.cursor_row == b.cursor_row && a.cursor_col == b.cursor_col &&
               a.cursor_visible == b.cursor_visible && same_frame(a.cells, b.cells);
    }
};

ScreenImage image_of(const ScreenModel& model);

// What a terminal of terminal_rows rows shows of the whole screen: all of
// it, or, on a terminal of 24 rows, rows 1 to 24, or 2 to 25 once the last
// row is used. The cursor stands within the view; where it falls outside,
// the view shows none.
ScreenImage view_of(const ScreenImage& whole, bool last_row_used, int terminal_rows);

// Only the cells that differ from last are written; equal pictures give no
// bytes at all. A picture that is the last one moved up within a band of
// rows may be drawn by moving the terminal's rows first, when that costs
// less. Without a last picture every cell is written, with explicit colours,
// over whatever the terminal showed: nothing is cleared. The cursor is hidden
// before anything is drawn and shown after everything, where the terminal can
// do either; without a last picture its mode is set whatever it was. The
// terminal is at least as large as the picture: rows are moved within a
// scrolling region unless the band reaches the terminal's bottom, and beside
// the picture they are moved only where the lines that come in can be black.
std::string render_screen(const ScreenImage* last, const ScreenImage& next,
                          const TerminalCapabilities& caps, TerminalSize terminal = {});

// Fills a terminal of rows x cols with blanks in 7 on 0, writes the notice
// from its first row (in words wrapped to the width, never into the last
// column) and hides the cursor.
std::string render_too_small(std::string_view notice, int rows, int cols,
                             const TerminalCapabilities& caps);

// Blanks in black (colour 0, as the PC's border) what lies outside a picture
// of picture_rows rows on a larger terminal; before a full paint.
std::string render_outside(TerminalSize terminal, int picture_rows,
                           const TerminalCapabilities& caps);

// Written once before the first picture: the line-drawing set where the
// terminal needs it enabled.
std::string render_start(const TerminalCapabilities& caps);

// Text written at the terminal's cursor before the first picture, in the
// colours of attr set explicitly, then the attributes reset (before the line
// end, so that a scroll brings in no colour) for the shell that follows.
std::string render_inline(std::string_view cp437_text, bool line_end, std::uint8_t attr,
                          const TerminalCapabilities& caps);

// Leaves the picture: cursor at its place and shown, attributes reset. When
// the cursor is not in column 1 a line end follows, so that what the shell
// writes next starts a fresh line.
std::string render_leave(const ScreenImage& image, const TerminalCapabilities& caps);
// Leaves the size notice: below it, with the cursor shown.
std::string render_leave_notice(const TerminalCapabilities& caps);

} // namespace vt
