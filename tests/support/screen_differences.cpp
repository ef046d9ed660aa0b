#include "tests/support/screen_differences.h"

#include <sstream>

namespace vt::testing {

namespace {
bool blank(std::uint8_t ch) {
    return ch == ' ' || ch == 0 || ch == 255;
}
} // namespace

std::string screen_differences(const TerminalEmulator& term, const Frame& cells, CursorPos cursor,
                               bool characters_exact) {
    std::ostringstream out;
    int named = 0;
    auto report = [&](int r, int c, const std::string& what) {
        if (named++ < 8) out << "(" << r << "," << c << ") " << what << "; ";
    };
    for (int r = 1; r <= kRows; ++r) {
        for (int c = 1; c <= kCols; ++c) {
            const Cell& cell = cells[r - 1][c - 1];
            const std::uint8_t want = cell.ch == 0 ? ' ' : cell.ch;
            if ((characters_exact || want < 0x80) && term.cell_cp437(r, c) != want)
                report(r, c, "character " + std::to_string(want));
            if (term.cell_bg_pc(r, c) != attr_bg(cell.attr)) report(r, c, "background");
            if (!blank(cell.ch) && term.cell_fg_pc(r, c) != attr_fg(cell.attr))
                report(r, c, "foreground " + std::to_string(attr_fg(cell.attr)));
            if (!blank(cell.ch) && term.cell_blink(r, c) != attr_blink(cell.attr))
                report(r, c, "blink");
        }
    }
    if (term.cursor() != cursor) out << "cursor " << term.cursor().row << "," << term.cursor().col;
    return out.str();
}

} // namespace vt::testing
