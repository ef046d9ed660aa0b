#pragma once
// The PC text screen as plain data: 25 rows of 80 cells, each a code page 437
// byte and an attribute, with the current colours, the cursor and the text
// window, and the PC's rules for writing text. Nothing here does I/O; the
// terminal presenter mirrors the model, and the command runner writes into it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vt {

// Rows and columns are counted from 1, as on the PC, and every operation
// takes the row first.
inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The attribute byte for a foreground 0..31 and a background 0..15.
constexpr std::uint8_t make_attribute(int fg, int bg) {
    return static_cast<std::uint8_t>((bg % 8) * 16 + (fg % 16) + (fg >= 16 ? 128 : 0));
}
constexpr int attr_fg(std::uint8_t attr) {
    return attr & 0x0f;
}
constexpr int attr_bg(std::uint8_t attr) {
    return (attr >> 4) & 0x07;
}
constexpr bool attr_blink(std::uint8_t attr) {
    return (attr & 0x80) != 0;
}

using CellRow = std::array<Cell, kCols>;
using Frame = std::array<CellRow, kRows>;

// Rows and frames compared as bytes: a cell is two bytes without padding,
// and a frame is compared on every key.
bool same_row(const CellRow& a, const CellRow& b);
bool same_frame(const Frame& a, const Frame& b);

class ScreenModel {
  public:
    ScreenModel();

    // Colours: fg 0..31, bg 0..15, else RunError 5.
    void color(int fg, int bg);
    void color(int fg);
    // Row within the text window or 25, column 1..80, else RunError 5.
    void locate(int row, int col);
    void print(std::string_view text);
    void print_inline(std::string_view text);
    void print_number(long n);
    // 1 <= top <= bottom <= 25, else RunError 5. The cursor goes to (top, 1).
    void text_window(int top, int bottom);
    void clear();
    // 0: cleared 80x25 text, whole-screen window, cursor (1,1), colours 7 on 0.
    // 12: accepted and changes nothing visible. Others: RunError 5.
    void screen_mode(int mode);

    // Ends the line: next row, or a scroll of the window on its last row.
    void new_line();

    // Raw access for the command runner, which emulates a terminal onto the
    // model. No range checks beyond clamping.
    void put_cell(int row, int col, Cell cell);
    void set_cursor(int row, int col);
    // Whether the terminal shows its cursor: only while a command runs, as
    // the command wants it; the program's own screens show none.
    void set_cursor_visible(bool visible);
    // Moves rows top..bottom up by n (negative: down), filling with fill.
    void scroll(int top, int bottom, int n, Cell fill);

    const Frame& cells() const { return cells_; }
    const Cell& at(int row, int col) const { return cells_[row - 1][col - 1]; }
    int row() const { return row_; }
    // 1..80, or 81 while the cursor stands past the end of the row.
    int col() const { return col_; }
    bool past_end() const { return col_ > kCols; }
    bool cursor_visible() const { return cursor_visible_; }
    // Whether row 25 has been used since the display mode was last set: a
    // cell written there, or a command's cursor put there (the program's own
    // screens never write on it; a scroll only brings blanks into it). A
    // terminal that shows 24 rows shows rows 2 to 25 from then on.
    bool last_row_used() const { return last_row_used_; }
    int window_top() const { return top_; }
    int window_bottom() const { return bottom_; }
    int fg() const { return fg_; }
    int bg() const { return bg_; }
    std::uint8_t attribute() const { return attr_; }
    // True once the text mode has been set: before that, output goes inline
    // at the terminal's own cursor.
    bool display_set() const { return display_set_; }
    // Grows whenever a cell, the cursor's visibility or last_row_used changes
    // (the cursor's place is compared separately).
    std::uint64_t generation() const { return generation_; }

  private:
    void write_text(std::string_view text);
    void set(int row, int col, Cell cell);
    void use_last_row();
    // Rows top..bottom all made cell, as one change.
    void fill_rows(int top, int bottom, Cell cell);

    Frame cells_{};
    int row_ = 1;
    int col_ = 1;
    int top_ = 1;
    int bottom_ = kRows;
    int fg_ = 7;
    int bg_ = 0;
    std::uint8_t attr_ = 0x07;
    bool display_set_ = false;
    bool cursor_visible_ = false;
    bool last_row_used_ = false;
    std::uint64_t generation_ = 0;
};

} // namespace vt
