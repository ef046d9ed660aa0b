// The main screen after start-up, cell by cell and colour by colour.

#include "tests/support/keys.h"
#include "tests/support/program_run.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

namespace vt::testing {
namespace {

constexpr std::uint8_t attr(int fg, int bg) {
    return make_attribute(fg, bg);
}

// Takes the program through its start on a configuration made with kNoWaiting and no scripted key,
// then lets each test read the finished screen. SetUp asserts that the run used up its script;
// when that assertion fails googletest skips the test body, so no test judges a screen the program
// never finished.
class MainScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        write_file("velotar.cfg", config_with(kNoWaiting));
        run.go();
        ASSERT_TRUE(run.exhausted);
    }
    const Cell& cell(int r, int c) { return run.screen().at(r, c); }
    // Expects text at (row, col) in one attribute.
    void expect_text(int row, int col, const std::string& text, std::uint8_t a) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const Cell& got = cell(row, col + static_cast<int>(i));
            // Without the cast a byte such as \xB3 is negative where char is signed, and would
            // never equal the cell's value of 179.
            EXPECT_EQ(got.ch, static_cast<std::uint8_t>(text[i]))
                << "row " << row << " col " << col + i;
            EXPECT_EQ(got.attr, a) << "row " << row << " col " << col + i;
        }
    }
    void expect_blank(int row, int col) {
        // A blank is a space in 7 on 0 exactly; a space in another colour fails. The parentheses
        // keep the macro from splitting its argument at the comma inside the braces.
        EXPECT_EQ(cell(row, col), (Cell{' ', attr(7, 0)})) << "row " << row << " col " << col;
    }
    ProgramRun run;
};

TEST_F(MainScreen, TitleBarAndCornerMarkStandInTheirColours) {
    // Default colours: title 15 on 1, marks 1 on 0.
    expect_text(1, 1, "\xB3", attr(1, 0));
    // These 76 bytes fill columns 2 to 77 without a gap, so the bar ends directly before the mark
    // at 78.
    expect_text(
        1, 2, " VELO-TAR v2.2 (Final)         \xFA VELO-TAR team \xFA        2026 VELO-TAR devs. ",
        attr(15, 1));
    expect_text(1, 78, "\xB3", attr(1, 0));
    expect_blank(1, 79);
    expect_blank(1, 80);
    for (int c = 1; c <= 77; ++c) expect_blank(2, c);
    expect_text(2, 78, "\xC0\xC4\xC4", attr(1, 0));
    for (int c = 1; c <= 80; ++c) expect_blank(3, c);
}

TEST_F(MainScreen, KeyBarLeavesItsGapsUnwritten) {
    const std::uint8_t key = attr(7, 0), desc = attr(0, 3);
    const struct {
        int col;
        const char* number;
        const char* text;
    } groups[] = {{1, "1", "Set PCTNC "},  {14, "2", "Set TFPCX "}, {27, "3", "DOS Shell "},
                  {40, "5", "Start TNC "}, {53, "8", "Greetings "}, {66, "10", "Quit PCTNC "}};
    // The description follows the key name directly, so its column depends on the digits: F1 at
    // column 1 puts its text at 3, F10 at column 66 puts it at 69. The 11 bytes of the F10 text
    // then end at 79, before the gap at 80.
    for (const auto& g : groups) {
        expect_text(23, g.col, std::string("F") + g.number, key);
        expect_text(23, g.col + 1 + static_cast<int>(std::string(g.number).size()), g.text, desc);
    }
    for (int c : {13, 26, 39, 52, 65, 80}) expect_blank(23, c);
    for (int r : {16, 17, 18, 19, 20, 21, 22, 24, 25})
        for (int c = 1; c <= 80; ++c) expect_blank(r, c);
}

TEST_F(MainScreen, PanelsShowFramesLabelsAndValuesInTheConfiguredColours) {
    // Frame 7, rules 8, heading 0 on 7, labels 3, values 15 on 0.
    const std::uint8_t frame = attr(7, 0), rule = attr(8, 0), label = attr(3, 0),
                       value = attr(15, 0), heading = attr(0, 7);
    const std::string h(1, '\xC4');
    // Where each panel stands, written out here rather than taken from the
    // program's table of them.
    struct Columns {
        int left, right, divider, label_col, value_col;
    };
    struct Panel {
        Columns at;
        std::string heading;
        std::vector<std::string> labels, values;
    };
    // The last value of the PCTNC panel is three bytes long: NO and a byte FF, which must reach
    // the screen too.
    const Panel panels[] = {
        {{3, 37, 25, 5, 27},
         "        \xFA PCTNC Status \xFA         ",
         {"COM-poort", "IRQ set", "BAUD-rate CPU->CPU", "TFPCX Interupt", "Terminal mode"},
         {"1", "4", "38400", "AUTO", "NO\xFF"}},
        {{41, 76, 64, 43, 66},
         "         \xFA TFPCX Status \xFA         ",
         {"COM-poort", "BAUD-rate sending", "Buffers", "Channels", "TFPCX.INI loaded"},
         {"2", "1200", "800", "10", "YES"}},
    };
    for (const Panel& panel : panels) {
        const Columns& p = panel.at;
        // Columns strictly between the two edges: 37 - 3 - 1 = 33 on the left panel and 76 - 41 -
        // 1 = 34 on the right, which is also the length of each heading.
        const int inner = p.right - p.left - 1;
        expect_text(4, p.left, "\xD5", frame);
        expect_text(4, p.left + 1, panel.heading, heading);
        expect_text(4, p.right, "\xB8", frame);
        expect_text(15, p.left, "\xC0", frame);
        std::string bottom;
        for (int i = 0; i < inner; ++i) bottom += '\xC4';
        expect_text(15, p.left + 1, bottom, frame);
        expect_text(15, p.right, "\xD9", frame);
        for (int i = 0; i < 5; ++i) {
            // Value rows are 6, 8, 10, 12 and 14, each with its rule one row above, which fills
            // the panel between the top at 4 and the bottom at 15.
            const int r = 6 + 2 * i;
            expect_text(r - 1, p.left, "\xC3", frame);
            expect_text(r - 1, p.left + 1, bottom, rule);
            expect_text(r - 1, p.right, "\xB4", frame);
            expect_text(r, p.left, "\xB3", frame);
            expect_text(r, p.divider, "\xB3", rule);
            expect_text(r, p.right, "\xB3", frame);
            expect_text(r, p.label_col, panel.labels[i], label);
            expect_text(r, p.value_col, panel.values[i], value);
            // Between the label and the divider nothing is written.
            for (int c = p.label_col + static_cast<int>(panel.labels[i].size()); c < p.divider; ++c)
                expect_blank(r, c);
            expect_blank(r, p.left + 1);
        }
    }
    for (int r = 4; r <= 15; ++r)
        for (int c : {1, 2, 38, 39, 40, 77, 78, 79, 80}) expect_blank(r, c);
}

TEST_F(MainScreen, ColourFractionsRoundHalfToEven) {
    ProgramRun other;
    write_file("velotar.cfg",
               config_with(kNoWaiting, {{cfg::title_fg, "7.5"}, {cfg::title_bg, "6.5"}}));
    other.go();
    EXPECT_EQ(other.app->config().title_fg, 7.5);
    // 7.5 and 6.5 tell the rounding rules apart: to even gives 8 and 6, while halves rounded up
    // would give 8 and 7, and halves cut off 7 and 6.
    EXPECT_EQ(other.screen().at(1, 2).attr, attr(8, 6));
}

TEST_F(MainScreen, IdleMenuWaitsInsteadOfSpinning) {
    // No key: the loop ran one pass and then waited for the script.
    EXPECT_EQ(run.platform.keys.polls(), 1);
    EXPECT_EQ(run.screen().row(), 15); // below the last value written
}

} // namespace
} // namespace vt::testing
