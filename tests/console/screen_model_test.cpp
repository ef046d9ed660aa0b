/*
 * Writes to a ScreenModel directly and reads back its cells, cursor, attributes and generation
 * count, with no console or clock around it. Each test starts from a fresh model in mode 0, whose
 * 25 rows and 80 columns count from 1. print ends the line after its text and print_inline does
 * not, which decides whether filling the last row scrolls. Scrolling and clearing stay inside the
 * text window, so what stands outside it is kept.
 */
#include "console/run_error.h"
#include "console/screen_model.h"
#include "console/testing/headless.h"

#include <gtest/gtest.h>

namespace vt::testing {
namespace {

ScreenModel text_mode() {
    ScreenModel m;
    m.screen_mode(0);
    return m;
}

TEST(ScreenModel, EightyCharactersOnLastRowScrollOnce) {
    ScreenModel m = text_mode();
    m.locate(1, 1);
    m.print("top");
    m.locate(25, 1);
    m.print(std::string(80, 'x'));
    // The 80th x leaves the move to a new row pending and the line end uses it up. A second scroll
    // would put the x's on row 23.
    EXPECT_EQ(m.row(), 25);
    EXPECT_EQ(m.col(), 1);
    EXPECT_EQ(row_text(m, 24), std::string(80, 'x'));
    EXPECT_EQ(row_text(m, 25), std::string(80, ' '));
    EXPECT_EQ(row_text(m, 1), std::string(80, ' ')); // "top" left at the top
}

TEST(ScreenModel, InlineCharacterAtBottomRightDoesNotScroll) {
    ScreenModel m = text_mode();
    m.locate(24, 1);
    m.print_inline("y");
    m.locate(25, 80);
    m.print_inline("z");
    EXPECT_EQ(m.at(25, 80).ch, 'z');
    EXPECT_EQ(m.at(24, 1).ch, 'y');
    EXPECT_TRUE(m.past_end());
    EXPECT_EQ(m.row(), 25);
}

TEST(ScreenModel, LongTextAtColumn75StartsOnNextRow) {
    ScreenModel m = text_mode();
    m.locate(3, 75);
    m.print_inline("0123456789");
    // Ten characters from column 75 would end at column 84, so the whole text moves to the next
    // row instead of being split.
    EXPECT_EQ(m.at(3, 75).ch, ' ');
    EXPECT_EQ(cells_text(m, 4, 1, 10), "0123456789");
    EXPECT_EQ(m.row(), 4);
    EXPECT_EQ(m.col(), 11);
}

TEST(ScreenModel, LineEndPastEndOfRowMovesDownOneRowOnly) {
    ScreenModel m = text_mode();
    m.locate(5, 71);
    m.print(std::string(10, 'a')); // fills to column 80, then the line end
    EXPECT_EQ(m.row(), 6);
    EXPECT_EQ(m.col(), 1);
}

TEST(ScreenModel, WrapsAtEndOfRowAndScrollsOnlyTheWindow) {
    ScreenModel m = text_mode();
    m.locate(1, 1);
    m.print_inline("title");
    m.text_window(2, 25);
    m.locate(25, 1);
    // 80 characters fill row 25, the 81st scrolls the window, and five end up on the new last row.
    m.print_inline(std::string(85, 'w'));
    EXPECT_EQ(cells_text(m, 1, 1, 5), "title");
    EXPECT_EQ(row_text(m, 24), std::string(80, 'w'));
    EXPECT_EQ(cells_text(m, 25, 1, 6), "wwwww ");
}

TEST(ScreenModel, ForegroundsAbove15BlinkAndBackgroundsWrapAtEight) {
    struct Case {
        int fg, bg;
        std::uint8_t attr;
    };
    for (const Case& c : {Case{15, 9, 0x1f}, Case{16, 0, 0x80}, Case{7, 0, 0x07},
                          Case{31, 15, 0xff}, Case{0, 8, 0x00}}) {
        ScreenModel m = text_mode();
        m.color(c.fg, c.bg);
        m.locate(1, 1);
        m.print_inline("a");
        // 31 on 15 gives 0x80 for the blink, 15 in the low four bits and 15 - 8 = 7 in bits 4 to
        // 6, together 0xff.
        EXPECT_EQ(m.at(1, 1).attr, c.attr) << c.fg << "," << c.bg;
    }
}

TEST(ScreenModel, RangesRaiseIllegalFunctionCall) {
    ScreenModel m = text_mode();
    m.text_window(2, 25);
    auto raises5 = [](auto&& f) {
        try {
            f();
        } catch (const RunError& e) {
            return e.code() == 5;
        }
        return false;
    };
    EXPECT_TRUE(raises5([&] { m.color(32, 0); }));
    EXPECT_TRUE(raises5([&] { m.color(0, 16); }));
    EXPECT_TRUE(raises5([&] { m.color(-1); }));
    EXPECT_TRUE(raises5([&] { m.color(32); }));
    EXPECT_NO_THROW(m.color(31));
    EXPECT_TRUE(raises5([&] { m.locate(1, 1); }));
    EXPECT_TRUE(raises5([&] { m.locate(2, 81); }));
    EXPECT_TRUE(raises5([&] { m.text_window(3, 2); }));
    EXPECT_TRUE(raises5([&] { m.text_window(0, 25); }));
    EXPECT_TRUE(raises5([&] { m.screen_mode(1); }));
    EXPECT_NO_THROW(m.text_window(5, 5)) << "a window of one row";
    m.text_window(2, 24);
    // Row 1 was refused above a window starting at row 2, yet row 25 is taken below one ending at
    // row 24.
    EXPECT_NO_THROW(m.locate(25, 1));
    EXPECT_NO_THROW(m.screen_mode(12));
}

TEST(ScreenModel, PrintNumberHasSignPositionAndTrailingBlank) {
    ScreenModel m = text_mode();
    m.locate(1, 1);
    m.print_inline("Unknown error: ");
    m.print_number(53);
    m.print_number(-7);
    // 15 characters of text, a blank for the sign, two digits and the trailing blank make 19.
    EXPECT_EQ(cells_text(m, 1, 1, 19), "Unknown error:  53 ");
    EXPECT_EQ(cells_text(m, 2, 1, 4), "-7  ");
    EXPECT_EQ(m.row(), 3);
}

TEST(ScreenModel, ClearFillsWindowInCurrentColours) {
    ScreenModel m = text_mode();
    m.locate(1, 1);
    m.print_inline("keep");
    m.text_window(2, 25);
    m.color(7, 1);
    m.clear();
    EXPECT_EQ(m.at(1, 1).ch, 'k');
    EXPECT_EQ(m.at(2, 1).attr, 0x17);
    EXPECT_EQ(m.row(), 2);
}

TEST(ScreenModel, UnchangedWritesLeaveGenerationAlone) {
    ScreenModel m = text_mode();
    m.locate(23, 1);
    m.print("F");
    const auto g = m.generation();
    // Row 23 leaves room for the line end; on row 25 it would scroll and so change cells.
    m.locate(23, 1);
    m.print("F");
    EXPECT_EQ(m.generation(), g);
}

} // namespace
} // namespace vt::testing
