// The screen renderer's bytes, played into a terminal emulator: whatever the
// terminal's capabilities, it must end up showing exactly the PC screen.
#include "app/size_notice.h"
#include "console/terminal/presenter.h"
#include "console/terminal/render.h"
#include "console/testing/pty_harness.h"
#include "tests/support/case_names.h"
#include "tests/support/screen_differences.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>

namespace vt::testing {
namespace {

// The menu's size notice on a terminal of rows x cols.
std::string notice_text(int rows, int cols) {
    // TerminalSize takes rows before columns, while the notice prints columns first: 23 rows of 80
    // columns come out as 80x23. The minimum passed here is what the expected texts further down
    // show as 80x24.
    return MenuSizeNotice().text(TerminalSize{rows, cols}, kSmallestTerminal);
}

// Every cell's character and colours, and the cursor; "" when all match.
std::string differences(const TerminalEmulator& term, const ScreenImage& image) {
    // The cursor is handed over counted from 1, as ScreenImage keeps it, whereas image.cells is
    // indexed from 0.
    return screen_differences(term, image.cells, {image.cursor_row, image.cursor_col});
}

// With any_byte the characters run over 0 to 255, control codes included, which must be drawn as
// glyphs and not acted on by the terminal. Without it they stay within printable ASCII, 32 to 126.
// Attributes take all 256 values in both cases. The generator comes in by reference, so calls in a
// row give different pictures.
ScreenImage random_image(std::mt19937& rng, bool any_byte = true) {
    ScreenImage image;
    std::uniform_int_distribution<int> byte(any_byte ? 0 : 32, any_byte ? 255 : 126);
    std::uniform_int_distribution<int> attr(0, 255);
    // Braces evaluate their members from left to right, so the character is drawn before the
    // attribute and a seed gives the same picture on each run.
    for (auto& row : image.cells)
        for (auto& cell : row)
            cell = Cell{static_cast<std::uint8_t>(byte(rng)), static_cast<std::uint8_t>(attr(rng))};
    image.cursor_row = std::uniform_int_distribution<int>(1, kRows)(rng);
    image.cursor_col = std::uniform_int_distribution<int>(1, kCols)(rng);
    return image;
}

// A screen like the program's: a few colour areas, frames and blank runs.
ScreenImage menu_like_image() {
    ScreenModel m;
    m.screen_mode(0);
    m.color(15, 1);
    m.print(std::string(80, ' '));
    m.color(14, 0);
    m.locate(3, 5);
    m.print("\xd5\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xb8");
    m.locate(4, 5);
    m.print("\xb3 COM 1    \xb3");
    // 28 is colour 12 plus 16, the blinking form that the text names.
    m.color(16 + 12, 0);
    m.locate(10, 30);
    m.print_inline("blinking");
    m.color(0, 7);
    m.locate(25, 1);
    // Eighty blocks reach the bottom-right cell, the one that can make a terminal scroll. print
    // would add a line end on this last row, so print_inline is used.
    m.print_inline(std::string(80, '\xdb'));
    // The final cursor place is relied on: OneChangedCellCostsFewBytes moves on from column 7 of
    // this row and counts the bytes.
    m.locate(5, 7);
    return image_of(m);
}

// caps goes to the renderer, bold_is_bright to the emulator alone. With eight colours the bright
// foregrounds have no codes of their own, so a terminal of that kind has to show bold text as
// bright for the picture to match.
struct Variant {
    const char* name;
    TerminalCapabilities caps;
    bool bold_is_bright = false;
};
// googletest finds this overload by argument lookup and prints the variant's name in failures
// instead of the bytes of the struct.
void PrintTo(const Variant& c, std::ostream* os) {
    *os << c.name;
}

// Each entry starts as a copy of xterm's capabilities and departs from it in one respect, so a
// failing name points at the capability concerned. The exception is the insert variant, which
// builds on the one before it.
std::vector<Variant> variants() {
    std::vector<Variant> v;
    v.push_back({"xterm16", xterm_capabilities()});
    auto truecolor = xterm_capabilities();
    truecolor.colors = ColorDepth::truecolor;
    v.push_back({"truecolor", truecolor});
    auto eight = xterm_capabilities();
    eight.colors = ColorDepth::eight;
    v.push_back({"eight", eight, true});
    auto tmux = xterm_capabilities();
    // On such a terminal erased cells and lines coming in take the default colours, so coloured
    // blanks have to be written as characters.
    tmux.back_color_erase = false;
    v.push_back({"no_bce", tmux});
    auto margins = xterm_capabilities();
    margins.eat_newline_glitch = false;
    v.push_back({"corner_by_margin_off", margins});
    // Copied from margins and not from xterm, because the corner needs special care only on a
    // terminal that wraps at once. With both margin strings empty, inserting is the way left.
    auto insert = margins;
    insert.auto_margin_off.clear();
    insert.auto_margin_on.clear();
    v.push_back({"corner_by_insert", insert});
    auto no_region = xterm_capabilities();
    no_region.scroll_region = false;
    v.push_back({"delete_line_without_region", no_region});
    return v;
}

class RendersOn : public ::testing::TestWithParam<Variant> {};

TEST_P(RendersOn, FullPaintShowsEveryCellWithoutScrolling) {
    std::mt19937 rng(7);
    for (const ScreenImage& image : {menu_like_image(), random_image(rng)}) {
        TerminalEmulator term(25, 80, GetParam().bold_is_bright);
        // Leaves old text on the screen and the cursor behind a prompt on row 2, so a first paint
        // that counted on a cleared screen or a cursor at home would show up.
        term.feed("shell history\r\n$ ");
        term.feed(render_screen(nullptr, image, GetParam().caps));
        EXPECT_EQ(differences(term, image), "");
        // Checked apart from the cells: a paint that scrolled and then drew over the result could
        // still end in the right picture, but would have pushed lines out at the top.
        EXPECT_EQ(term.scrolled_lines(), 0);
    }
}

TEST_P(RendersOn, ChangesShowExactly) {
    // Random edits, large and small, each drawn as a difference to the last.
    std::mt19937 rng(11);
    TerminalEmulator term(25, 80, GetParam().bold_is_bright);
    ScreenImage shown = menu_like_image();
    term.feed(render_screen(nullptr, shown, GetParam().caps));
    for (int step = 0; step < 60; ++step) {
        ScreenImage next = shown;
        // Steps 0, 5, 10 and so on make 400 runs, which change a large part of the picture; the
        // others make 1 to 7, step 8 for instance 1 + 8 % 7 = 2. Both sparse and dense differences
        // are drawn that way.
        const int edits = step % 5 == 0 ? 400 : 1 + step % 7;
        for (int e = 0; e < edits; ++e) {
            const int r = std::uniform_int_distribution<int>(0, kRows - 1)(rng);
            const int c = std::uniform_int_distribution<int>(0, kCols - 1)(rng);
            const int len = std::uniform_int_distribution<int>(1, 12)(rng);
            const Cell cell{static_cast<std::uint8_t>(rng() % 256),
                            static_cast<std::uint8_t>(rng() % 256)};
            // A run is cut at the right edge and does not go on in the next row: from index 75 a
            // length of 12 fills the five cells 75 to 79.
            for (int i = 0; i < len && c + i < kCols; ++i) next.cells[r][c + i] = cell;
        }
        // Random runs reach the corner just now and then, so it is set on every third step, after
        // the edits so that none of them covers it.
        if (step % 3 == 0) next.cells[kRows - 1][kCols - 1] = Cell{'X', 0x1e};
        next.cursor_row = 1 + static_cast<int>(rng() % kRows);
        next.cursor_col = 1 + static_cast<int>(rng() % kCols);
        term.feed(render_screen(&shown, next, GetParam().caps));
        // An assertion that stops the test: once the terminal differs from the picture, later
        // differences start from a wrong base and their failures would say nothing new.
        ASSERT_EQ(differences(term, next), "") << "step " << step;
        // render_screen works from what it is told the terminal shows, so shown has to follow the
        // terminal after each feed.
        shown = next;
    }
    EXPECT_EQ(term.scrolled_lines(), 0);
}

// A terminal behind a remote shell claims the name of the one it stands in
// for and drops what it does not keep: the repeat sequence (CSI n b), and a
// reset sent in one sequence with direct colours.
std::string sequences_not_every_terminal_keeps(const std::string& bytes) {
    // The parameters may hold digits and semicolons only, so private modes such as ESC[?25l do not
    // match and are passed over. The expression is static because building a std::regex is slow
    // and this runs once per step.
    static const std::regex sequence("\x1b\\[([0-9;]*)([A-Za-z@])");
    std::string found;
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), sequence);
         it != std::sregex_iterator(); ++it) {
        const std::string params = (*it)[1];
        const std::string final_byte = (*it)[2];
        const bool repeat = final_byte == "b";
        // A reset is a missing or zero first parameter. So 0;38;2;170;85;0 is reported, while
        // 38;2;170;85;0 alone, or a plain 0 followed by a separate colour sequence, is accepted.
        const bool reset_with_direct =
            final_byte == "m" &&
            (params.empty() || params[0] == ';' || params.rfind("0;", 0) == 0) &&
            (params.find("38;2") != std::string::npos || params.find("48;2") != std::string::npos);
        // ESC is spelled out in letters, so a failure message shows the sequence and does not play
        // it into the terminal it is read on.
        if (repeat || reset_with_direct) found += " ESC[" + params + final_byte;
    }
    return found;
}

TEST_P(RendersOn, UsesOnlySequencesEveryTerminalOfItsNameKeeps) {
    std::mt19937 rng(5);
    ScreenImage shown = menu_like_image();
    EXPECT_EQ(sequences_not_every_terminal_keeps(render_screen(nullptr, shown, GetParam().caps)),
              "");
    for (int step = 0; step < 20; ++step) {
        ScreenImage next = step % 2 ? random_image(rng, false) : menu_like_image();
        // Nine rows, indexes 0, 3 and on to 24, become 80 equal cells, the case in which a repeat
        // sequence would save the most and so would be the most tempting.
        for (int r = 0; r < kRows; r += 3) next.cells[r].fill(Cell{'-', 0x1e}); // long runs
        const std::string bytes = render_screen(&shown, next, GetParam().caps);
        ASSERT_EQ(sequences_not_every_terminal_keeps(bytes), "") << "step " << step;
        shown = next;
    }
    // Inline text sets its colours outside render_screen, so it is checked on its own.
    EXPECT_EQ(
        sequences_not_every_terminal_keeps(render_inline("Hello", true, 0x1e, GetParam().caps)),
        "");
}

// Rows top..bottom moved up by n, the rows freed at the bottom filled.
ScreenImage moved_up(const ScreenImage& from, int top, int bottom, int n, Cell fill) {
    // Starting from a copy keeps the rows outside the band and the cursor. Reading from the
    // untouched original matters too. For rows 3 to 9 moved by 2, row 3 takes row 5, row 7 takes
    // row 9, and rows 8 and 9 are filled. When n is at least the height of the band, all of it is
    // filled.
    ScreenImage to = from;
    for (int r = top; r <= bottom; ++r)
        for (int c = 1; c <= kCols; ++c)
            to.cells[r - 1][c - 1] = r + n <= bottom ? from.cells[r + n - 1][c - 1] : fill;
    return to;
}

TEST_P(RendersOn, MovedBandsShowExactly) {
    std::mt19937 rng(5);
    TerminalEmulator term(25, 80, GetParam().bold_is_bright);
    ScreenImage shown = random_image(rng, false);
    term.feed(render_screen(nullptr, shown, GetParam().caps));
    for (int step = 0; step < 40; ++step) {
        const int top = 1 + static_cast<int>(rng() % kRows);
        // Odd steps reach down to the last row, even ones end anywhere from top on: top 20 gives
        // 20 to 25. For top 25 the divisor is still 1, so there is no division by zero.
        const int bottom = step % 2 ? kRows : top + static_cast<int>(rng() % (kRows - top + 1));
        // May exceed the band's height, for example 3 for a single row; the band then turns wholly
        // blank and there is nothing to move.
        const int n = 1 + static_cast<int>(rng() % 3);
        // The cast keeps the low eight bits, so the freed rows get any of the 256 attributes and
        // must be coloured right on terminals with and without colour erase.
        ScreenImage next =
            moved_up(shown, top, bottom, n, Cell{' ', static_cast<std::uint8_t>(rng())});
        // Some writing over the moved picture, at times in the corner.
        for (int e = 0; e < step % 4; ++e)
            next.cells[rng() % kRows][rng() % kCols] = Cell{'#', 0x4e};
        if (step % 5 == 0) next.cells[kRows - 1][kCols - 1] = Cell{'Z', 0x2f};
        next.cursor_row = 1 + static_cast<int>(rng() % kRows);
        term.feed(render_screen(&shown, next, GetParam().caps));
        ASSERT_EQ(differences(term, next), "") << "step " << step;
        shown = next;
    }
    EXPECT_EQ(term.scrolled_lines(), 0);
}

// Tests of this suite that stand further down run on all the variants too, since googletest
// expands a suite when the program starts and not at this line.
INSTANTIATE_TEST_SUITE_P(Terminals, RendersOn, ::testing::ValuesIn(variants()), CaseName());

TEST(Render, RowsAreMovedOnlyWhereThatIsRightAndCheaper) {
    std::mt19937 rng(3);
    // Random rows hardly resemble one another, so a moved row is not taken for its neighbour, and
    // redrawing a band costs far more than moving it.
    const ScreenImage menu = random_image(rng, false);
    const Cell blank{' ', 0x07};
    auto no_region = xterm_capabilities();
    // Deleting lines without a region pulls up everything down to the last row. A band of rows 3
    // to 9 must then be redrawn, while one that ends on the last row can still be moved.
    no_region.scroll_region = false;
    auto no_delete = xterm_capabilities();
    no_delete.delete_line = false;
    ScreenImage one_cell = menu;
    one_cell.cells[5][5] = Cell{'x', 0x07};
    ScreenImage moved_down = menu;
    // Rows 3 to 25 take the row above them and row 2 stays, so its content stands twice, as after
    // a line inserted at row 3.
    for (int r = kRows; r >= 3; --r) moved_down.cells[r - 1] = menu.cells[r - 2];
    const struct {
        const char* name;
        TerminalCapabilities caps;
        ScreenImage next;
        const char* moves; // the row-moving bytes expected, or "" for none
    } cases[] = {
        {"the wipe's step: rows 2 to 25 up by one", xterm_capabilities(),
         moved_up(menu, 2, kRows, 1, blank), "\x1b[2H\x1b[M"},
        {"the last two rows up by one", xterm_capabilities(),
         moved_up(menu, kRows - 1, kRows, 1, blank), "\x1b[24H\x1b[M"},
        {"a band in the middle, in its own scrolling region", xterm_capabilities(),
         moved_up(menu, 3, 9, 2, blank), "\x1b[3;9r\x1b[3H\x1b[2M\x1b[r"},
        {"a band in the middle without a scrolling region", no_region,
         moved_up(menu, 3, 9, 2, blank), ""},
        {"a band to the bottom without a scrolling region", no_region,
         moved_up(menu, 2, kRows, 1, blank), "\x1b[2H\x1b[M"},
        {"a terminal that cannot delete lines", no_delete, moved_up(menu, 2, kRows, 1, blank), ""},
        {"one changed cell", xterm_capabilities(), one_cell, ""},
        {"rows moved down", xterm_capabilities(), moved_down, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = render_screen(&menu, c.next, c.caps);
        // A capital M, with or without a count, is delete line; colour sequences end in a small m
        // and do not match.
        const bool moved = std::regex_search(bytes, std::regex("\x1b\\[[0-9]*M"));
        // Just the start of the bytes is compared, as the move has to come before any cell is
        // drawn: it would carry along what was written earlier. For rows 3 to 9 that start is the
        // region, the cursor to row 3, two lines deleted, and the region taken off again.
        if (*c.moves)
            EXPECT_EQ(bytes.substr(0, std::string(c.moves).size()), c.moves);
        else
            EXPECT_FALSE(moved) << bytes;
        // The picture must come out right in all cases, also in those where the rows are redrawn.
        TerminalEmulator term;
        term.feed(render_screen(nullptr, menu, c.caps));
        term.feed(bytes);
        EXPECT_EQ(differences(term, c.next), "");
    }
}

TEST(Render, WholeWipeCostsLittle) {
    // The F10 wipe: 24 line ends on the last row of a window of rows 2..25.
    auto no_bce = xterm_capabilities();
    no_bce.back_color_erase = false;
    for (const auto& caps : {xterm_capabilities(), no_bce}) {
        ScreenModel m;
        m.screen_mode(0);
        m.color(15, 1);
        m.print(std::string(80, ' '));
        // Each row has its own letter, from C on row 2 to Z on row 25, so every step really shifts
        // the rows and none passes for the one above it.
        for (int r = 2; r <= kRows; ++r) {
            m.locate(r, 1);
            m.color(r % 16, r % 8);
            m.print_inline(std::string(79, static_cast<char>('A' + r)));
        }
        ScreenImage shown = image_of(m);
        TerminalEmulator term;
        term.feed(render_screen(nullptr, shown, caps));
        m.text_window(2, 25);
        m.locate(24, 1);
        std::size_t bytes = 0;
        for (int step = 0; step < 24; ++step) {
            // An empty print is a line end alone, which moves the window's rows up once the cursor
            // is on its last row.
            m.print("");
            const ScreenImage next = image_of(m);
            const std::string out = render_screen(&shown, next, caps);
            bytes += out.size();
            term.feed(out);
            shown = next;
        }
        EXPECT_EQ(differences(term, shown), "");
        // 3000 bytes over 24 steps are 125 a step: enough for a row move and, without colour
        // erase, one row of 80 blanks, but far too few to redraw the rows that moved.
        EXPECT_LT(bytes, 3000u);
    }
}

TEST(Render, RunsAreWrittenOut) {
    ScreenImage before;
    ScreenImage after;
    for (int c = 0; c < 40; ++c) after.cells[3][c] = Cell{0xc4, 0x07}; // a rule
    for (int c = 40; c < 80; ++c) after.cells[3][c] = Cell{'=', 0x07};
    const std::string bytes = render_screen(&before, after, xterm_capabilities());
    // The forty characters must stand together, so neither a repeat sequence nor a cursor move may
    // break the run.
    EXPECT_NE(bytes.find(std::string(40, '=')), std::string::npos) << bytes;
    std::size_t rules = 0;
    for (std::size_t i = bytes.find("\u2500"); i != std::string::npos;
         i = bytes.find("\u2500", i + 1))
        ++rules;
    // Here the number alone counts; other sequences may stand between the rule characters.
    EXPECT_EQ(rules, 40u);
}

TEST(Render, UnchangedScreenGivesNoBytes) {
    const ScreenImage image = menu_like_image();
    // The cursor is the same as well, so not even a move or a colour reset may be sent.
    EXPECT_EQ(render_screen(&image, image, xterm_capabilities()), "");
}

TEST(Render, OneChangedCellCostsFewBytes) {
    const ScreenImage before = menu_like_image();
    ScreenImage after = before;
    after.cells[11][40] = Cell{'A', 0x1f};
    const std::string bytes = render_screen(&before, after, xterm_capabilities());
    // A move there, the colours, the character and a move back.
    EXPECT_LT(bytes.size(), 40u) << bytes;
    ScreenImage moved = before;
    // From column 7 to 9, ESC[2C takes four bytes, where the full position ESC[5;9H would take
    // six.
    moved.cursor_col = 9;
    EXPECT_LE(render_screen(&before, moved, xterm_capabilities()).size(), 4u);
}

TEST(Render, FirstPaintOfAMenuStaysSmall) {
    const std::string bytes = render_screen(nullptr, menu_like_image(), xterm_capabilities());
    // Fewer bytes than the picture has cells, 25 times 80 or 2000, so the blank areas cannot have
    // been written out one by one.
    EXPECT_LT(bytes.size(), 1200u);
}

TEST(Render, APlainRowWrittenToItsEndGoesOnByALineEndWhereTheTerminalWaitsAtTheMargin) {
    ScreenImage image;
    for (auto& row : image.cells) row.fill(Cell{'x', 0x07});
    // Captures image by reference, so the last check sees the rows altered after this function was
    // made.
    const auto line_ends = [&](const TerminalCapabilities& caps) {
        const std::string bytes = render_screen(nullptr, image, caps);
        std::size_t n = 0;
        for (std::size_t i = bytes.find("\r\n"); i != std::string::npos;
             i = bytes.find("\r\n", i + 1))
            ++n;
        return n;
    };
    // One line end after each row but the last, where it would scroll the screen.
    EXPECT_EQ(line_ends(xterm_capabilities()), static_cast<std::size_t>(kRows - 1));
    auto wraps_at_once = xterm_capabilities();
    // Such a terminal has already gone to the next row when the last column is written, and a line
    // end would take it one row too far.
    wraps_at_once.eat_newline_glitch = false;
    EXPECT_EQ(line_ends(wraps_at_once), 0u);
    // A row with a character a terminal may take as wider, or decode
    // wrongly, ends in an absolute move.
    for (auto& row : image.cells) row[40] = Cell{0xc4, 0x07};
    EXPECT_EQ(line_ends(xterm_capabilities()), 0u);
}

// A terminal that wraps as soon as its last column is written (no xenl)
// would scroll at the bottom-right cell. With rmam and smam the cell is
// written between them; without, one column early and pushed into place by
// inserting its left neighbour in front of it. The emulator of these tests
// holds the wrap as xterm does, so the bytes themselves are checked.
TEST(Render, TheBottomRightCellOfATerminalThatWrapsAtOnceCannotScroll) {
    auto margins = xterm_capabilities();
    margins.eat_newline_glitch = false;
    auto insert = margins;
    insert.auto_margin_off.clear();
    insert.auto_margin_on.clear();
    // The corner's character (X, then Z) as it must stand in the bytes; a
    // move is any cursor movement.
    const std::string move = "(\x1b\\[[0-9;]*[A-HJ-Z`a-z])*";
    const struct {
        const char* name;
        TerminalCapabilities caps;
        std::string corner; // with @ for the corner's character
    } cases[] = {
        {"margins switched off around it", margins, "\x1b\\[\\?7l@\x1b\\[\\?7h"},
        {"inserted in front of", insert, "@" + move + "\x1b\\[@L"},
    };
    ScreenImage first;
    for (auto& row : first.cells) row.fill(Cell{' ', 0x07});
    first.cells[kRows - 1][kCols - 2] = Cell{'L', 0x1e};
    // The corner has the same attribute as its neighbour, so no colour sequence comes between the
    // insert and the L that the pattern expects right behind it.
    first.cells[kRows - 1][kCols - 1] = Cell{'X', 0x1e};
    ScreenImage next = first;
    // Only the corner changes, yet the insert way writes over the neighbouring cell, so the
    // unchanged L has to be sent again.
    next.cells[kRows - 1][kCols - 1] = Cell{'Z', 0x1e};
    const auto with = [](std::string pattern, char corner) {
        // Replaces the first @ alone. In the insert pattern the second one belongs to the sequence
        // itself: for Z the result is Z, any moves, then ESC[@ and L.
        pattern.replace(pattern.find('@'), 1, 1, corner);
        return std::regex(pattern);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string paint = render_screen(nullptr, first, c.caps);
        const std::string change = render_screen(&first, next, c.caps);
        EXPECT_TRUE(std::regex_search(paint, with(c.corner, 'X')));
        EXPECT_TRUE(std::regex_search(change, with(c.corner, 'Z')));
        // The margins are off for the corner alone.
        EXPECT_EQ(paint.find("\x1b[?7l"), paint.rfind("\x1b[?7l"));
    }
}

TEST(Render, ColoursAreExplicitEvenOnBlanks) {
    // A light-themed terminal must still show black as black.
    ScreenImage image;
    for (auto& row : image.cells) row.fill(Cell{' ', 0x07});
    for (const auto& v : variants()) {
        TerminalEmulator term(25, 80, v.bold_is_bright);
        term.feed(render_screen(nullptr, image, v.caps));
        // Default background and explicit black can look alike, so each cell is asked whether a
        // background was set for it.
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kCols; ++c)
                ASSERT_FALSE(term.cell_default_bg(r, c)) << v.name << " " << r << "," << c;
    }
}

TEST(Render, TruecolorUsesTheVgaPalette) {
    auto caps = xterm_capabilities();
    caps.colors = ColorDepth::truecolor;
    ScreenImage image;
    // Foreground 6 is the telling case: the VGA palette has it as brown, 170,85,0, where a regular
    // mix of red and green would give 170,170,0.
    image.cells[0][0] = Cell{'B', make_attribute(6, 1)};
    TerminalEmulator term;
    term.feed(render_screen(nullptr, image, caps));
    EXPECT_EQ(term.cell_fg(1, 1), (Rgb{170, 85, 0}));
    EXPECT_EQ(term.cell_bg(1, 1), (Rgb{0, 0, 170}));
}

TEST(Render, WithoutUnicodeFramesComeFromTheLineDrawingSet) {
    auto caps = xterm_capabilities();
    caps.glyphs = fallback_glyphs("``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", nullptr);
    ScreenImage image;
    const std::string text = "\xda\xc4\xbf\xb3\x82\xcd\xdb A";
    for (std::size_t i = 0; i < text.size(); ++i)
        image.cells[0][i] = Cell{static_cast<std::uint8_t>(text[i]), 0x07};
    TerminalEmulator term;
    term.feed(render_start(caps));
    const std::string bytes = render_screen(nullptr, image, caps);
    // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and
    // pass.
    for (unsigned char c : bytes) ASSERT_LT(c, 0x80);
    // The comparison of row 1 covers 19 bytes, not cells: five line characters of three bytes each
    // in UTF-8, plus e, #, a blank and A.
    term.feed(bytes);
    // The emulator shows the line-drawing set as Unicode; e acute falls back
    // to e and the double line to a single one.
    EXPECT_EQ(term.row_text(1).substr(0, 19), "\u250c\u2500\u2510\u2502e\u2500# A");
    // Later text is back in the normal set.
    ScreenImage next = image;
    // In the line-drawing set q is the horizontal line, so a set left switched on would show here
    // as a line and not as the letter.
    next.cells[1][0] = Cell{'q', 0x07};
    term.feed(render_screen(&image, next, caps));
    EXPECT_EQ(term.cell_char(2, 1), U'q');
}

TEST_P(RendersOn, SizeNoticeCoversTheWholeTerminalIn7On0WithoutACursor) {
    // Words may fill a row up to the last column but one. At 40 columns the first row stops after
    // 34, as " 80x24" would make it exactly 40; the second row takes 39 and just fits. With a
    // single row of 30 columns, the words that find no room are dropped.
    const struct {
        int rows, cols;
        std::vector<std::string> lines;
    } cases[] = {
        {23, 80, {"Please make this terminal at least 80x24 (it is 80x23). (F10 or Esc quits)"}},
        {25, 79, {"Please make this terminal at least 80x24 (it is 79x25). (F10 or Esc quits)"}},
        {25, 40, {"Please make this terminal at least", "80x24 (it is 40x25). (F10 or Esc quits)"}},
        {1, 30, {"Please make this terminal at"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
        TerminalEmulator term(c.rows, c.cols, GetParam().bold_is_bright);
        // Old text on blue gives the notice something to cover; any cell it missed would fail on
        // its character or its background.
        term.feed("\x1b[44mold content\x1b[0m");
        term.feed(render_too_small(notice_text(c.rows, c.cols), c.rows, c.cols, GetParam().caps));
        for (int r = 1; r <= c.rows; ++r) {
            std::string want = r <= static_cast<int>(c.lines.size()) ? c.lines[r - 1] : "";
            want.resize(static_cast<std::size_t>(c.cols), ' ');
            EXPECT_EQ(term.row_text(r), want);
            // With no colour erase, no wrap held at the margin and no way to switch margins off,
            // writing the last cell could scroll, so its colours are left out of the check. Its
            // character must still be blank.
            const bool corner_kept = r == c.rows && !GetParam().caps.back_color_erase &&
                                     !GetParam().caps.eat_newline_glitch &&
                                     GetParam().caps.auto_margin_off.empty();
            for (int col = 1; col <= c.cols - (corner_kept ? 1 : 0); ++col) {
                ASSERT_EQ(term.cell_fg_pc(r, col), 7) << r << "," << col;
                ASSERT_EQ(term.cell_bg_pc(r, col), 0) << r << "," << col;
            }
        }
        EXPECT_FALSE(term.cursor_visible());
        EXPECT_EQ(term.scrolled_lines(), 0);
    }
}

TEST(Render, CursorShowsOnlyWhereThePictureAsksForIt) {
    const auto caps = xterm_capabilities();
    ScreenImage hidden = menu_like_image();
    TerminalEmulator term;
    const std::string first = render_screen(nullptr, hidden, caps);
    // rfind from position 0 asks whether the bytes start with the sequence, so the cursor is not
    // seen running over the screen while it is painted.
    EXPECT_EQ(first.rfind(caps.cursor_invisible, 0), 0u) << "hidden before the first cell";
    term.feed(first);
    EXPECT_FALSE(term.cursor_visible());
    ScreenImage shown = hidden;
    shown.cursor_visible = true;
    // A cell changes together with the cursor's visibility, so that the order of the two can be
    // seen in the bytes.
    shown.cells[3][3] = Cell{'x', 0x07};
    const std::string bytes = render_screen(&hidden, shown, caps);
    EXPECT_TRUE(bytes.ends_with(caps.cursor_normal)) << "shown after the last cell";
    term.feed(bytes);
    EXPECT_TRUE(term.cursor_visible());
    term.feed(render_screen(&shown, hidden, caps));
    EXPECT_FALSE(term.cursor_visible());
    EXPECT_EQ(differences(term, hidden), "");
    // No terminal mode where the terminal cannot set it back.
    auto without = caps;
    without.cursor_invisible.clear();
    without.cursor_normal.clear();
    EXPECT_EQ(render_screen(nullptr, hidden, without).find("\x1b[?25"), std::string::npos);
}

TEST(Render, TooSmallNoticeStaysOutOfTheLastColumnAtEveryWidth) {
    // Starts at 2, since with a single column there would be nothing left outside the last one.
    for (int cols = 2; cols < 80; ++cols) {
        SCOPED_TRACE(cols);
        TerminalEmulator term(24, cols);
        // Fills every cell and leaves the wrap pending in the last column, so this does not scroll
        // by itself, and any cell the notice fails to clear still shows an x.
        term.feed(std::string(static_cast<std::size_t>(cols) * 24, 'x'));
        term.feed(render_too_small(notice_text(24, cols), 24, cols, xterm_capabilities()));
        std::string text;
        for (int r = 1; r <= 24; ++r) {
            EXPECT_EQ(term.cell_char(r, cols), U' ') << r;
            std::string row = term.row_text(r);
            const std::size_t end = row.find_last_not_of(' ');
            row.resize(end == std::string::npos ? 0 : end + 1);
            // Joins the rows with single blanks, which undoes the wrapping and lets one expected
            // sentence serve all widths.
            if (!row.empty()) text += (text.empty() ? "" : " ") + row;
        }
        // Where every word fits on a row, the whole notice shows.
        if (cols > 8) {
            // The longest word, terminal, has eight letters and the last column stays free, so
            // nine columns are the least that can show it. Below that, just the free column and
            // the absence of scrolling are checked.
            EXPECT_EQ(text, "Please make this terminal at least 80x24 (it is " +
                                std::to_string(cols) + "x24). (F10 or Esc quits)");
        }
        EXPECT_EQ(term.scrolled_lines(), 0);
    }
}

// Whatever the terminal's own background (xterm's reverse profile, a white
// one), the cells beside and below the picture are black, as the PC's
// border, also after rows were moved.
TEST_P(RendersOn, ATerminalLargerThanThePictureIsBlackOutsideIt) {
    // In turn: space below the picture, beside it, on both sides, and beside a picture cut to 24
    // rows.
    const struct {
        TerminalSize terminal;
        int picture_rows;
    } cases[] = {{{30, 80}, 25}, {{25, 100}, 25}, {{40, 132}, 25}, {{24, 100}, 24}};
    for (const auto& c : cases) {
        const int rows = c.terminal.rows, cols = c.terminal.cols;
        SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
        TerminalEmulator term(rows, cols, GetParam().bold_is_bright);
        // One character short of full, so the last cell is not written and nothing scrolls. Blue
        // stays switched on, so the renderer must set black itself before it clears.
        term.feed("\x1b[44m" + std::string(static_cast<std::size_t>(rows * cols - 1), 'x'));
        ScreenImage image = menu_like_image();
        image.rows = c.picture_rows;
        image.cursor_row = std::min(image.cursor_row, image.rows);
        term.feed(render_outside(c.terminal, c.picture_rows, GetParam().caps) +
                  render_screen(nullptr, image, GetParam().caps, c.terminal));
        // The picture's rows moved up, as a wipe does, in the current colours.
        const ScreenImage moved = moved_up(image, 2, image.rows, 3, Cell{' ', 0x1e});
        // The terminal's size goes along because deleted lines span its full width, including the
        // columns beside the picture.
        const std::string bytes = render_screen(&image, moved, GetParam().caps, c.terminal);
        term.feed(bytes);
        // Lines deleted beside the picture would come in in the terminal's
        // own colours where it cannot erase in colour (which this emulator
        // always does).
        if (!GetParam().caps.back_color_erase && cols > kCols) {
            EXPECT_FALSE(std::regex_search(bytes, std::regex("\x1b\\[[0-9]*M")));
        }
        for (int r = 1; r <= rows; ++r) {
            // Rows below the picture are checked from column 1, rows of the picture from the
            // column after its last. At 30x80 that leaves rows 26 to 30; at 25 rows of 100 it is
            // columns 81 to 100.
            for (int col = r > c.picture_rows ? 1 : kCols + 1; col <= cols; ++col) {
                ASSERT_EQ(term.cell_char(r, col), U' ') << r << "," << col;
                ASSERT_EQ(term.cell_bg_pc(r, col), 0) << r << "," << col;
            }
        }
        EXPECT_EQ(term.scrolled_lines(), 0);
    }
}

// Moves of the cursor alone, as the program makes them after drawing, in
// their shortest forms: a slow line (mosh, a serial console) feels each byte.
TEST(Render, CursorMovesTakeTheShortestForm) {
    // Three columns to the right, ESC[3C takes four bytes and ESC[43G five. For column 10 the
    // absolute ESC[10G and the relative ESC[30D are equally long, and the absolute one is
    // expected. Column 1 is reached by a bare carriage return, and is left out of a full position,
    // as in ESC[12H.
    const struct {
        int from_row, from_col, to_row, to_col;
        const char* bytes;
    } moves[] = {
        {5, 40, 5, 1, "\r"},          {5, 40, 6, 1, "\r\n"},      {5, 40, 5, 10, "\x1b[10G"},
        {5, 40, 5, 43, "\x1b[3C"},    {5, 40, 5, 37, "\x1b[3D"},  {5, 40, 1, 1, "\x1b[H"},
        {5, 40, 7, 40, "\x1b[7;40H"}, {5, 40, 12, 1, "\x1b[12H"},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(std::to_string(m.to_row) + "," + std::to_string(m.to_col));
        ScreenImage before = menu_like_image();
        before.cursor_row = m.from_row;
        before.cursor_col = m.from_col;
        ScreenImage after = before;
        after.cursor_row = m.to_row;
        after.cursor_col = m.to_col;
        // The cells are equal, so the bytes are the move and nothing else, and can be compared
        // whole.
        EXPECT_EQ(render_screen(&before, after, xterm_capabilities()), m.bytes);
    }
}

TEST(Render, LeavingPutsThePromptBelowTheProgramsLine) {
    ScreenImage image = menu_like_image();
    TerminalEmulator term;
    term.feed(render_screen(nullptr, image, xterm_capabilities()));
    image.cursor_row = 4;
    image.cursor_col = 1;
    term.feed(render_leave(image, xterm_capabilities()));
    // In column 1 the line is taken as free and the prompt may use it. From column 20 the cursor
    // must go to the start of the next row, so the prompt does not run into the text.
    EXPECT_EQ(term.cursor(), (CursorPos{4, 1}));
    EXPECT_TRUE(term.cursor_visible());
    image.cursor_col = 20;
    term.feed(render_leave(image, xterm_capabilities()));
    EXPECT_EQ(term.cursor(), (CursorPos{5, 1}));
    // A character written after leaving shows whether the program's colours were reset, since the
    // shell's text would otherwise take them over.
    term.feed("x");
    EXPECT_TRUE(term.cell_default_fg(5, 1));
}

} // namespace
} // namespace vt::testing
