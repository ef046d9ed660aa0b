// The presenter between the program's screen model and a terminal.
#include "app/size_notice.h"
#include "console/terminal/presenter.h"
#include "console/testing/pty_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt::testing {
namespace {

struct Rig {
    StringOutput out;
    MenuSizeNotice notice;
    TerminalPresenter presenter{out, xterm_capabilities(), TerminalSize{25, 80}, notice};
    TerminalEmulator term;
    ScreenModel model;

    // Feeds what the presenter wrote since the last call to the terminal.
    std::size_t flush() {
        term.feed(out.text);
        const std::size_t n = out.text.size();
        out.text.clear();
        return n;
    }
};

TEST(TerminalPresenter, InlineBeforeTheDisplayIsSetThenTakesOver) {
    Rig r;
    r.term.feed("$ velotar\r\n");
    r.presenter.write_inline("Created velotar.cfg", true, make_attribute(15, 1));
    r.presenter.present(r.model); // not set yet: nothing
    r.flush();
    EXPECT_EQ(r.term.row_text(2).substr(0, 19), "Created velotar.cfg");
    EXPECT_EQ(r.term.cursor(), (CursorPos{3, 1}));
    // In the program's colours, set explicitly; the shell's own after it.
    EXPECT_EQ(r.term.cell_fg_pc(2, 1), 15);
    EXPECT_EQ(r.term.cell_bg_pc(2, 1), 1);
    r.term.feed("$");
    EXPECT_TRUE(r.term.cell_default_fg(3, 1));
    EXPECT_TRUE(r.term.cell_default_bg(3, 1));

    r.model.screen_mode(0);
    r.model.color(14, 1);
    r.model.locate(2, 3);
    r.model.print_inline("Hi");
    r.presenter.present(r.model);
    r.flush();
    // The shell's lines went into the history; the screen is the model's.
    EXPECT_GE(r.term.scrolled_lines(), 2);
    EXPECT_EQ(r.term.row_text(2).substr(0, 6), "  Hi  ");
    EXPECT_EQ(r.term.cell_fg_pc(2, 3), 14);
    EXPECT_EQ(r.term.cell_bg_pc(1, 1), 0);
    EXPECT_EQ(r.term.cursor(), (CursorPos{2, 5}));
    r.presenter.write_inline("late", true, 0x07); // after the take-over: ignored
    EXPECT_EQ(r.flush(), 0u);
}

TEST(TerminalPresenter, UnchangedModelWritesNothing) {
    Rig r;
    r.model.screen_mode(0);
    r.presenter.present(r.model);
    r.flush();
    // Redrawing the same text into the same cells changes nothing visible.
    for (int i = 0; i < 3; ++i) {
        r.model.locate(5, 1);
        r.model.print("same");
        r.presenter.present(r.model);
    }
    r.flush();
    r.model.locate(5, 1);
    r.model.print("same");
    r.presenter.present(r.model);
    EXPECT_EQ(r.flush(), 0u);
    r.model.locate(5, 1);
    r.model.print("Same");
    r.presenter.present(r.model);
    EXPECT_GT(r.flush(), 0u);
    EXPECT_EQ(r.term.cell_char(5, 1), U'S');
}

TEST(TerminalPresenter, TooSmallShowsOnlyTheNoticeAndComesBackWhole) {
    Rig r;
    r.model.screen_mode(0);
    r.model.print("first row");
    r.presenter.present(r.model);
    r.flush();

    r.presenter.resize({20, 60});
    r.term.resize(20, 60);
    r.flush();
    EXPECT_NE(r.term.row_text(1).find("80x24"), std::string::npos);
    EXPECT_EQ(r.term.row_text(2).substr(0, 19), "(F10 or Esc quits) ");
    for (int row = 3; row <= 20; ++row)
        EXPECT_EQ(r.term.row_text(row), std::string(60, ' ')) << row;
    EXPECT_FALSE(r.term.cursor_visible());
    // The program carries on meanwhile; nothing of it shows.
    r.model.print("second row");
    r.presenter.present(r.model);
    EXPECT_EQ(r.flush(), 0u);

    r.presenter.resize({25, 80});
    r.term.resize(25, 80);
    r.flush();
    EXPECT_EQ(r.term.row_text(1).substr(0, 10), "first row ");
    EXPECT_EQ(r.term.row_text(2).substr(0, 11), "second row ");
    EXPECT_EQ(r.term.cursor(), (CursorPos{3, 1}));
}

// Beside and below the screen a larger terminal is black, whatever its
// profile's background, and that costs bytes once per resize, not per frame.
TEST(TerminalPresenter, CellsBeyondTheScreenAreBlackAndClearedOncePerResize) {
    Rig r;
    r.presenter.resize({30, 100});
    r.term.resize(30, 100);
    r.term.feed("\x1b[47m\x1b[2J\x1b[0m"); // a white profile
    r.model.screen_mode(0);
    r.model.print("menu");
    const auto black_beyond = [&](int rows, int cols) {
        for (int row = 1; row <= rows; ++row)
            for (int col = row > kRows ? 1 : kCols + 1; col <= cols; ++col)
                if (r.term.cell_bg_pc(row, col) != 0) return false;
        return true;
    };
    const std::string beside = "\x1b[1;81H"; // where the clearing starts
    r.presenter.present(r.model);
    EXPECT_NE(r.out.text.find(beside), std::string::npos);
    r.flush();
    EXPECT_TRUE(black_beyond(30, 100));
    for (int i = 0; i < 3; ++i) {
        r.model.print("more");
        r.presenter.present(r.model);
    }
    EXPECT_EQ(r.out.text.find(beside), std::string::npos) << "not per frame";
    r.flush();
    r.presenter.resize({32, 120});
    r.term.resize(32, 120);
    EXPECT_NE(r.out.text.find(beside), std::string::npos);
    r.flush();
    EXPECT_TRUE(black_beyond(32, 120));
    EXPECT_EQ(r.term.row_text(2).substr(0, 5), "more ");
}

TEST(TerminalPresenter, LeaveBytesFollowTheCursor) {
    Rig r;
    std::string published;
    r.presenter.on_leave_bytes([&](std::string_view b) { published = b; });
    EXPECT_EQ(published, ""); // inline: nothing to put right
    r.model.screen_mode(0);
    r.model.locate(4, 1);
    r.presenter.present(r.model);
    EXPECT_EQ(published, "\x1b[4H\x1b[0m\x1b[?25h");
    r.model.print_inline("x");
    r.presenter.present(r.model);
    EXPECT_EQ(published, "\x1b[4;2H\x1b[0m\r\n\x1b[?25h");
    r.flush();
    r.presenter.leave();
    r.flush();
    EXPECT_EQ(r.term.cursor(), (CursorPos{5, 1}));
    EXPECT_TRUE(r.term.cursor_visible());
}

// A signal may come as soon as any of a picture is on the terminal: the
// bytes that leave it are published before it is written, the size notice's
// as well.
TEST(TerminalPresenter, LeaveBytesArePublishedBeforeThePictureIsWritten) {
    Rig r;
    std::vector<std::size_t> written_at_publish;
    r.presenter.on_leave_bytes(
        [&](std::string_view) { written_at_publish.push_back(r.out.text.size()); });
    written_at_publish.clear();
    r.model.screen_mode(0);
    r.model.locate(4, 1);
    r.presenter.present(r.model);
    r.presenter.resize(TerminalSize{10, 40});
    ASSERT_EQ(written_at_publish.size(), 2u);
    EXPECT_EQ(written_at_publish[0], 0u) << "the first picture";
    EXPECT_LT(written_at_publish[1], r.out.text.size()) << "the size notice";
}

// Every write on its own.
struct Writes : TerminalOutput {
    void write(std::string_view bytes) override { writes.emplace_back(bytes); }
    std::vector<std::string> writes;
};

TEST(TerminalPresenter, CursorIsHiddenFromTheFirstPaintOnAndShownWhereTheModelAsks) {
    Writes out;
    const auto caps = xterm_capabilities();
    const MenuSizeNotice notice;
    TerminalPresenter presenter{out, caps, TerminalSize{25, 80}, notice};
    TerminalEmulator term;
    ScreenModel model;
    model.screen_mode(0);
    model.print("menu");
    presenter.present(model);
    ASSERT_EQ(out.writes.size(), 1u) << "the first paint in one write";
    const std::string& first = out.writes[0];
    EXPECT_LT(first.find(caps.cursor_invisible), first.find("menu"));
    term.feed(first);
    EXPECT_FALSE(term.cursor_visible());
    model.set_cursor_visible(true); // a command runs
    presenter.present(model);
    term.feed(out.writes.back());
    EXPECT_TRUE(term.cursor_visible());
    model.set_cursor_visible(false);
    presenter.present(model);
    term.feed(out.writes.back());
    EXPECT_FALSE(term.cursor_visible());
    // Below the size notice too, the way out shows the cursor.
    presenter.resize({23, 80});
    presenter.leave();
    EXPECT_TRUE(out.writes.back().ends_with(caps.cursor_normal));
}

} // namespace
} // namespace vt::testing
