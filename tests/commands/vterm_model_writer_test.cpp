// The model writer on its own: command output straight onto a screen model,
// without a process. Outputs that once crashed or hung the program are kept
// in tests/data/commands/output-regressions/ and read back on every run.

#include "console/commands/vterm_model_writer.h"
#include "console/screen_model.h"
#include "console/testing/headless.h"
#include "console/testing/temp_dir.h"
#include "tests/support/case_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace vt::testing {
namespace {

// Terminal output goes through a VtermModelWriter into the fixture's ScreenModel, and the checks
// read cells, cursor or waiting input back from there. show() feeds an output and finishes in one
// go; tests that look at the state in between hold a writer themselves. The alternate-screen tests
// run once for each of three pairs of mode sequences. VELOTAR_TEST_DATA must be defined by the
// build, for the regression outputs are found through it.
const std::filesystem::path kRegressions =
    std::filesystem::path(VELOTAR_TEST_DATA) / "commands" / "output-regressions";

class ModelWriter : public ::testing::Test {
  protected:
    ModelWriter() { model.screen_mode(0); }

    // A writer of its own for each call, so nothing the emulator holds passes from one output to
    // the next; only the model stays.
    void show(const std::string& output) {
        VtermModelWriter writer(model);
        writer.feed(output);
        writer.finish();
    }
    std::string row(int r) const { return vt::testing::row_text(model, r); }
    void expect_cursor_on_screen() const {
        EXPECT_GE(model.row(), 1);
        EXPECT_LE(model.row(), kRows);
        EXPECT_GE(model.col(), 1);
        // One past the last column is allowed: the cursor may stand there after a character in the
        // last column.
        EXPECT_LE(model.col(), kCols + 1);
    }

    ScreenModel model;
};

// The second answer is "\r\n" and not "\r\r\n", so taking the input also empties it.
TEST_F(ModelWriter, EnterReachesACommandInNewLineModeAsCrLf) {
    VtermModelWriter writer(model);
    writer.press("\r");
    EXPECT_EQ(writer.take_input(), "\r");
    writer.feed("\x1b[20h");
    writer.press("\r");
    EXPECT_EQ(writer.take_input(), "\r\n");
    writer.finish();
}

TEST_F(ModelWriter, OutputsThatOnceCrashedOrHungEndWithTheCursorOnTheScreen) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kRegressions)) {
        SCOPED_TRACE(entry.path().filename().string());
        // The model is shared by all the files, so each starts from a fresh screen with the cursor
        // in the middle.
        model.screen_mode(0);
        model.locate(12, 40);
        show(vt::testing::read_file(entry.path().string()));
        expect_cursor_on_screen();
        ++count;
    }
    // Without this an empty directory would pass with nothing checked.
    EXPECT_GT(count, 0) << "no regression outputs in " << kRegressions;
}

TEST_F(ModelWriter, TheCursorShowsWhileTheCommandRunsAsTheCommandWantsIt) {
    EXPECT_FALSE(model.cursor_visible());
    {
        VtermModelWriter writer(model);
        EXPECT_TRUE(model.cursor_visible());
        writer.feed("\x1b[?25l");
        EXPECT_FALSE(model.cursor_visible());
        writer.feed("\x1b[?25h");
        EXPECT_TRUE(model.cursor_visible());
        // Left hidden on purpose: the next writer must show the cursor although the last command
        // ended with it off.
        writer.feed("\x1b[?25l");
        writer.finish();
    }
    EXPECT_FALSE(model.cursor_visible()); // the program's own screen again
    {
        VtermModelWriter writer(model);
        EXPECT_TRUE(model.cursor_visible()); // each command starts with it shown
    }
}

TEST_F(ModelWriter, ALongColourSequenceSetsEveryColour) {
    // Seventeen parameters in one sequence, the blue background last, so losing the tail would
    // change the attribute.
    show("\x1b[0;1;3;4;5;7;9;38;2;255;0;0;48;2;0;0;255mhello");
    EXPECT_EQ(row(1).substr(0, 5), "hello");
    // Bright red on blue, reversed: blue (1) on red (4), blinking.
    EXPECT_EQ(model.at(1, 1).attr, 0x80 | 0x40 | 0x01);
}

TEST_F(ModelWriter, RepeatRepeatsTheLastCharacterOnly) {
    // The first repeat has no character before it and draws nothing. Then "ab" and three more b's
    // fill five columns, which leaves the cursor in column 6.
    show("\x1b[5bab\x1b[3b");
    EXPECT_EQ(row(1).substr(0, 6), "abbbb ");
    EXPECT_EQ(model.col(), 6);
}

TEST_F(ModelWriter, AHugeRepeatFillsNoMoreThanTheScreen) {
    model.locate(1, 1);
    show("x\x1b[322878b");
    // The first x and a screenful of copies: one row scrolled away.
    for (int r = 1; r < kRows; ++r) EXPECT_EQ(row(r), std::string(80, 'x')) << r;
    // A screenful and one more: the x left over stands alone on the last row.
    EXPECT_EQ(row(kRows), "x" + std::string(79, ' '));
    expect_cursor_on_screen();
}

struct AlternateCase {
    const char* name;
    const char* enter;
    const char* leave;
};
// GoogleTest finds this overload by the argument's namespace and prints the case's name in its
// messages.
void PrintTo(const AlternateCase& c, std::ostream* os) {
    *os << c.name;
}

const AlternateCase kAlternateCases[] = {
    {"Mode1049", "\x1b[?1049h", "\x1b[?1049l"},
    {"Mode1047", "\x1b[?1047h", "\x1b[?1047l"},
    {"Mode47", "\x1b[?47h", "\x1b[?47l"},
};

class AlternateScreen : public ModelWriter, public ::testing::WithParamInterface<AlternateCase> {};

// The whole screen under it comes back, every cell of every row in its
// colours, column 80 included, however the full-screen program drew.
TEST_P(AlternateScreen, LeavingRestoresTheScreenUnderIt) {
    // Neighbouring cells differ in letter and colour, so a shifted restore shows: (1,1) holds 'C'
    // with 8, (2,1) holds 'D' with 15.
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kCols; ++c)
            model.put_cell(r, c,
                           Cell{static_cast<std::uint8_t>('A' + (r + c) % 26),
                                static_cast<std::uint8_t>((r * 7 + c) % 128)});
    const Frame before = model.cells();
    VtermModelWriter writer(model);
    writer.feed(GetParam().enter);
    // Drawing in column 80 and on the last row touches the places where a wrap or scroll could
    // disturb the saved screen.
    writer.feed("\x1b[2J\x1b[HFULL SCREEN\x1b[1;80H|\x1b[24;80H|\x1b[25;1H:");
    EXPECT_EQ(row(1).substr(0, 11), "FULL SCREEN");
    writer.feed(GetParam().leave);
    writer.finish();
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            if (!(model.cells()[r][c] == before[r][c]))
                ADD_FAILURE() << "row " << r + 1 << ", column " << c + 1 << " not restored";
}

TEST_P(AlternateScreen, EachVisitSavesTheScreenAsItIsThen) {
    model.print("first prompt");
    VtermModelWriter writer(model);
    // Text is added between visits, so restoring the first visit's copy again would lose the
    // second prompt.
    for (const char* shown : {"\x1b[2;1Hsecond prompt", "\x1b[3;1Hthird prompt"}) {
        writer.feed(GetParam().enter);
        writer.feed("\x1b[HFULL SCREEN");
        writer.feed(GetParam().leave);
        writer.feed(shown);
    }
    writer.feed(GetParam().enter);
    writer.feed("\x1b[2J");
    writer.feed(GetParam().leave);
    writer.finish();
    EXPECT_EQ(row(1).substr(0, 12), "first prompt");
    EXPECT_EQ(row(2).substr(0, 13), "second prompt");
    EXPECT_EQ(row(3).substr(0, 12), "third prompt");
}

INSTANTIATE_TEST_SUITE_P(Modes, AlternateScreen, ::testing::ValuesIn(kAlternateCases), CaseName());

TEST_F(ModelWriter, TheCursorComesBackFromTheAlternateScreenWith1049) {
    model.print("one");
    model.print_inline("two");
    // The "!" must follow "two" in column 4 of row 2, not the x drawn at row 20.
    show("\x1b[?1049h\x1b[20;20Hx\x1b[?1049l!");
    EXPECT_EQ(row(2).substr(0, 4), "two!");
}

} // namespace
} // namespace vt::testing
