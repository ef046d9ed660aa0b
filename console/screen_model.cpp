/*
 * Turns text, colour and cursor calls into changes to a grid of cells, checking positions and
 * colours on the program's side and clamping them on the raw side. Printed text passes through
 * write_text to set, which also backs put_cell, while clearing and scrolling work on whole rows.
 * Every path that alters cells also raises generation_, so a caller can detect a change by
 * comparing two numbers.
 */
#include "console/screen_model.h"

#include "console/numbers.h"
#include "console/run_error.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

namespace vt {

// The memcmp comparisons below rely on this: padding bytes could differ between equal cells.
static_assert(sizeof(Cell) == 2 && std::is_trivially_copyable_v<Cell>);
static_assert(sizeof(Frame) == sizeof(Cell) * kRows * kCols);

bool same_row(const CellRow& a, const CellRow& b) {
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

bool same_frame(const Frame& a, const Frame& b) {
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

namespace {
[[noreturn]] void illegal() {
    throw RunError(error_code::illegal_function_call);
}
} // namespace

ScreenModel::ScreenModel() {
    for (auto& r : cells_) r.fill(Cell{});
}

void ScreenModel::color(int fg, int bg) {
    // Checked before any assignment, so a refused call leaves the colours as they were. For
    // example, 31 on 1 gives 16 + 15 + 128 = 159, a blinking bright white on blue.
    if (fg < 0 || fg > 31 || bg < 0 || bg > 15) illegal();
    fg_ = fg;
    bg_ = bg;
    attr_ = make_attribute(fg_, bg_);
}

void ScreenModel::color(int fg) {
    if (fg < 0 || fg > 31) illegal();
    fg_ = fg;
    attr_ = make_attribute(fg_, bg_);
}

void ScreenModel::locate(int row, int col) {
    const bool row_ok = (row >= top_ && row <= bottom_) || row == kRows;
    if (!row_ok || col < 1 || col > kCols) illegal();
    row_ = row;
    col_ = col;
}

void ScreenModel::new_line() {
    col_ = 1;
    if (row_ == bottom_) {
        scroll(top_, bottom_, 1, Cell{' ', attr_});
    } else if (row_ < bottom_) {
        ++row_;
    }
    // Below the window (row 25 under a shorter window) the cursor stays put.
}

void ScreenModel::write_text(std::string_view text) {
    // Text that does not fit in the rest of the row starts on a fresh one: at column 75 six
    // characters fit and a seventh moves the whole text down. At column 1 a new row would gain
    // nothing, so longer text is split by the loop.
    if (static_cast<int>(text.size()) > 81 - col_ && col_ != 1) new_line();
    for (char c : text) {
        // The wrap waits for the next character, so text ending in column 80 leaves col_ at 81 and
        // a following new_line moves down only one row.
        if (col_ > kCols) new_line();
        set(row_, col_, Cell{static_cast<std::uint8_t>(c), attr_});
        ++col_;
    }
}

void ScreenModel::print(std::string_view text) {
    write_text(text);
    new_line();
}

void ScreenModel::print_inline(std::string_view text) {
    write_text(text);
}

void ScreenModel::print_number(long n) {
    print(number_text(n));
}

void ScreenModel::text_window(int top, int bottom) {
    if (top < 1 || bottom > kRows || top > bottom) illegal();
    top_ = top;
    bottom_ = bottom;
    row_ = top;
    col_ = 1;
}

void ScreenModel::clear() {
    fill_rows(top_, bottom_, Cell{' ', attr_});
    row_ = top_;
    col_ = 1;
}

void ScreenModel::screen_mode(int mode) {
    if (mode == 12) return;
    if (mode != 0) illegal();
    display_set_ = true;
    fg_ = 7;
    bg_ = 0;
    attr_ = make_attribute(7, 0);
    top_ = 1;
    bottom_ = kRows;
    // Needs the attribute and window set above. It bypasses set, so blanking row 25 does not count
    // as using it.
    fill_rows(1, kRows, Cell{' ', attr_});
    row_ = 1;
    col_ = 1;
    if (last_row_used_) {
        last_row_used_ = false;
        ++generation_;
    }
}

void ScreenModel::use_last_row() {
    if (last_row_used_) return;
    last_row_used_ = true;
    ++generation_;
}

void ScreenModel::set(int row, int col, Cell cell) {
    Cell& target = cells_[row - 1][col - 1];
    // Rewriting an identical cell leaves the generation alone.
    if (target == cell) return;
    target = cell;
    ++generation_;
    if (row == kRows) use_last_row();
}

void ScreenModel::fill_rows(int top, int bottom, Cell cell) {
    bool changed = false;
    for (int r = top; r <= bottom; ++r) {
        auto& row = cells_[r - 1];
        if (std::all_of(row.begin(), row.end(), [&](const Cell& c) { return c == cell; })) continue;
        row.fill(cell);
        changed = true;
    }
    if (changed) ++generation_;
}

void ScreenModel::put_cell(int row, int col, Cell cell) {
    row = std::clamp(row, 1, kRows);
    col = std::clamp(col, 1, kCols);
    set(row, col, cell);
}

void ScreenModel::set_cursor(int row, int col) {
    row_ = std::clamp(row, 1, kRows);
    // Column 81 is allowed, to keep the state of a cursor past the end of its row.
    col_ = std::clamp(col, 1, kCols + 1);
    if (row_ == kRows) use_last_row();
}

void ScreenModel::set_cursor_visible(bool visible) {
    if (visible == cursor_visible_) return;
    cursor_visible_ = visible;
    ++generation_;
}

void ScreenModel::scroll(int top, int bottom, int n, Cell fill) {
    top = std::clamp(top, 1, kRows);
    bottom = std::clamp(bottom, top, kRows);
    const int height = bottom - top + 1;
    // Nothing survives a move this large, and the range moves below need n smaller than the
    // height.
    if (n >= height || -n >= height) {
        for (int r = top; r <= bottom; ++r) cells_[r - 1].fill(fill);
    } else if (n > 0) {
        // With rows 1 to 25 and n = 1, rows 2..25 land on 1..24 and row 25 is filled.
        std::move(cells_.begin() + top - 1 + n, cells_.begin() + bottom, cells_.begin() + top - 1);
        for (int r = bottom - n + 1; r <= bottom; ++r) cells_[r - 1].fill(fill);
    } else if (n < 0) {
        const int k = -n;
        // Copies from the bottom up, since the ranges overlap and a forward move would overwrite
        // rows not yet moved.
        std::move_backward(cells_.begin() + top - 1, cells_.begin() + bottom - k,
                           cells_.begin() + bottom);
        for (int r = top; r < top + k; ++r) cells_[r - 1].fill(fill);
    }
    ++generation_;
    // Rows moved down onto the last row write on it.
    if (n < 0 && bottom == kRows) use_last_row();
}

} // namespace vt
