/*
 * Runs the complete parameter editor on a headless console with scripted keys, then looks at
 * screen cells, settings, editor state, lights and the saved file. The fixture first stores
 * velotar.dat and draws the main screen, because the editor works on top of it. Many tests let the
 * keys run out on purpose, which leaves the screen as it stands while the editor waits for the
 * next key. Settings, numbers and screen stay in the fixture between runs, so some tests use the
 * editor twice to see what carries over and what starts afresh.
 */
#include "console/testing/headless.h"
#include "console/testing/temp_dir.h"
#include "editor/parameter_editor.h"
#include "screens/main_screen.h"
#include "screens/status_panels.h"
#include "settings/parameter_file.h"
#include "tests/support/case_names.h"
#include "tests/support/keys.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt::testing {
namespace {

constexpr std::uint8_t attr(int fg, int bg) {
    return make_attribute(fg, bg);
}

// Five TFPCX values, then four for PCTNC. They equal what default_settings() holds, which is why
// F10 without a change can reproduce them.
const std::string kStored =
    parameter_file_bytes({"2", "1200", "800", "10", "YES", "1", "4", "38400", "NO\xff"});

// The main screen as the main loop leaves it, with the editor run over it the
// way the main loop calls it.
class ParameterEditor : public ::testing::Test {
  protected:
    // velotar.dat as the start-up read it, and the main screen drawn from it.
    void SetUp() override {
        // Stored before any run, so that a test can tell an untouched file from a saved one.
        write_file("velotar.dat", kStored);
        draw_main_screen();
    }

    // The main screen as the main loop draws it before each use of the editor.
    void draw_main_screen() {
        console.console_screen_mode(0);
        console.console_color(7, 0);
        console.console_clear();
        draw_title_bar(console, config);
        // The editor later writes its help bar over this row, 23. The key bar's last blank, in
        // column 79, survives that, and the help bar test looks for it.
        draw_key_bar(console, config);
        draw_pctnc_panel(console, config);
        // Shows the settings as they are now, so a test that replaces them between two runs has to
        // draw the screen again.
        draw_pctnc_values(console, settings);
        draw_tfpcx_panel(console, config);
        draw_tfpcx_values(console, settings);
    }

    // Runs the editor over the keys. True when the editing ended; false when
    // it was still waiting for a key when they ran out.
    bool edit(Driver driver, const std::vector<std::string>& keys) {
        // The keys are queued, so a key that ends the editing must come last; any after it would
        // be left over for the next call.
        for (const std::string& key : keys) h.keys.add(key);
        // The exception leaves run_parameter_editor at the point where it asks for a key that is
        // not there. Screen, state and settings keep what the passes up to then did to them. An
        // exception of another type is not caught and fails the test.
        try {
            run_parameter_editor(console, config, settings, state, flags, driver);
            return true;
        } catch (const ScriptExhausted&) {
            return false;
        }
    }

    const Cell& at(int row, int col) const { return console.model().at(row, col); }
    std::string text(int row, int from, int to) const {
        return cells_text(console.model(), row, from, to);
    }

    // Only the cursor's row carries markers; the others hold the erasing
    // blanks (or nothing the editor wrote).
    void expect_markers_only_on(int row, int left_col, int right_col) const {
        // Both panels have their parameters on the same five rows, 6 to 14 in steps of two.
        for (int r = 6; r <= 14; r += 2) {
            if (r == row) {
                EXPECT_EQ(text(r, left_col, left_col), "<") << "row " << r;
                EXPECT_EQ(text(r, right_col, right_col), ">") << "row " << r;
            } else {
                EXPECT_EQ(text(r, left_col, left_col), " ") << "row " << r;
                EXPECT_EQ(text(r, right_col, right_col), " ") << "row " << r;
            }
        }
    }

    TempDir dir;
    // Declared before console because console is built from its platform.
    Headless h;
    Console console{h.platform()};
    MenuConfig config = shipped_colours_config();
    DriverSettings settings = default_settings();
    // Kept between runs within a test. The editor resets the cursor row and the marker colours at
    // each start, but not the option numbers.
    EditorState state;
    SharedFlags flags;
};

// Each row below starts the editor afresh on a driver whose COM port is at an
// end of its list or between.
struct EntryCase {
    const char* name;
    Driver driver;
    std::string com;
    // The marker columns depend on the panel: 24 and 38 for PCTNC, 63 and 77 for TFPCX.
    int left_col;
    int right_col;
    int left_color;
    int right_color;
};
void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << c.name;
}

// ParameterEditor is already a plain GoogleTest fixture, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class EditorEntry : public ParameterEditor, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EditorEntry, MarksTheComRowInTheColoursOfItsValue) {
    const EntryCase& c = GetParam();
    // The port goes into both drivers' settings, so one field of the case serves whichever driver
    // is edited.
    settings.pctnc_com = c.com;
    settings.tfpcx_com = c.com;
    ASSERT_FALSE(edit(c.driver, {}));
    EXPECT_EQ(at(6, c.left_col).ch, '<');
    EXPECT_EQ(at(6, c.left_col).attr, attr(c.left_color, 0));
    EXPECT_EQ(at(6, c.right_col).ch, '>');
    EXPECT_EQ(at(6, c.right_col).attr, attr(c.right_color, 0));
    expect_markers_only_on(6, c.left_col, c.right_col);
    // The first pass erases in the help bar's colours; the screen settles
    // once the next pass has erased again in the marker's.
    for (int row : {14, 8}) {
        // Row 14 is the neighbour above row 6, by wrapping, and row 8 the one below. Their blanks
        // carry the colour of ">", which is still in force when the next pass erases them.
        EXPECT_EQ(at(row, c.left_col).attr, attr(c.right_color, 0)) << row;
        EXPECT_EQ(at(row, c.right_col).attr, attr(c.right_color, 0)) << row;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ports, EditorEntry,
    ::testing::Values(EntryCase{"PCTNC on COM 1", Driver::pctnc, "1", 24, 38, 12, 10},
                      EntryCase{"PCTNC on COM 4", Driver::pctnc, "4", 24, 38, 10, 12},
                      EntryCase{"PCTNC on COM 2", Driver::pctnc, "2", 24, 38, 10, 10},
                      EntryCase{"TFPCX on COM 1", Driver::tfpcx, "1", 63, 77, 12, 10},
                      EntryCase{"TFPCX on COM 4", Driver::tfpcx, "4", 63, 77, 10, 12},
                      EntryCase{"TFPCX on COM 3", Driver::tfpcx, "3", 63, 77, 10, 10}),
    CaseName());

TEST_F(ParameterEditor, ShowsTheHelpBarOverTheKeyBar) {
    ASSERT_FALSE(edit(Driver::pctnc, {}));
    EXPECT_EQ(text(23, 1, 78), "UP/DOWN Move..   LEFT/RIGHT Change..   F10 Save changes   ESC"
                               " Oeps! Go back.. ");
    struct Span {
        int from;
        int to;
        std::uint8_t attribute;
    };
    // Key names have 7 on 0, and explanations 0 on 3 with one blank on either side. UP/DOWN fills
    // columns 1 to 7 and " Move.. " 8 to 15; the two blanks left before LEFT/RIGHT belong to its
    // own span, 16 to 27.
    const Span spans[] = {{1, 7, attr(7, 0)},
                          {8, 15, attr(0, 3)},
                          {16, 27, attr(7, 0)},
                          {28, 37, attr(0, 3)},
                          {38, 42, attr(7, 0)},
                          {43, 56, attr(0, 3)},
                          {57, 61, attr(7, 0)},
                          {62, 78, attr(0, 3)},
                          // the key bar's last blank stays, column 80 is not written
                          {79, 79, attr(0, 3)},
                          {80, 80, attr(7, 0)}};
    for (const Span& s : spans) {
        for (int col = s.from; col <= s.to; ++col) EXPECT_EQ(at(23, col).attr, s.attribute) << col;
    }
    EXPECT_EQ(text(23, 79, 80), "  ");
}

struct MoveCase {
    const char* name;
    std::vector<std::string> keys;
    int row;
};
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class EditorCursor : public ParameterEditor, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(EditorCursor, UpAndDownWrapAndLeaveNoMarkerBehind) {
    const MoveCase& c = GetParam();
    ASSERT_FALSE(edit(Driver::tfpcx, c.keys));
    EXPECT_EQ(state.cursor_row, c.row);
    expect_markers_only_on(c.row, 63, 77);
    // the erasing blanks are black, whatever the help bar left in force
    for (int r : {c.row - 2, c.row + 2}) {
        // The neighbours wrap as the cursor does: beside row 14, 16 becomes 6, and beside row 6, 4
        // becomes 14.
        const int row = r < 6 ? 14 : r > 14 ? 6 : r;
        EXPECT_EQ(attr_bg(at(row, 63).attr), 0) << row;
        EXPECT_EQ(attr_bg(at(row, 77).attr), 0) << row;
    }
}

// The mixed case visits rows 14, 6, 8, 6 and 14, so it crosses the wrap in both directions.
INSTANTIATE_TEST_SUITE_P(
    Moves, EditorCursor,
    ::testing::Values(
        MoveCase{"Up from the first row to the last", {kUp}, 14}, MoveCase{"Down", {kDown}, 8},
        MoveCase{"four times Down to the last row", {kDown, kDown, kDown, kDown}, 14},
        MoveCase{"five times Down back to the first row", {kDown, kDown, kDown, kDown, kDown}, 6},
        MoveCase{"three times Up", {kUp, kUp, kUp}, 10},
        MoveCase{"Up and Down mixed", {kUp, kDown, kDown, kUp, kUp}, 14}),
    CaseName());

TEST_F(ParameterEditor, MovingKeepsThePanelFrameAndTurnsTheMarkersGreen) {
    // COM "4" reddens ">"; on the baud row "1200" it is green again.
    settings.tfpcx_com = "4";
    // Two cells are spoilt, one in a label and one in the lower border. Finding both restored
    // shows that a move redraws the panel instead of just leaving it alone.
    console.model().put_cell(8, 43, Cell{'?', 0x07});
    console.model().put_cell(15, 50, Cell{'?', 0x07});
    ASSERT_FALSE(edit(Driver::tfpcx, {kDown}));
    // 1200 is the second of five entries and so at neither end. As a sync never greens a red
    // marker, the green on the right must come from the move.
    EXPECT_EQ(at(8, 63).attr, attr(10, 0));
    EXPECT_EQ(at(8, 77).attr, attr(10, 0));
    EXPECT_EQ(text(8, 43, 59), "BAUD-rate sending");
    EXPECT_EQ(text(15, 50, 50), "\xc4");
}

// The TFPCX sending baud rate, stored "1200" (the second entry): after Down,
// each case presses the keys of the case before it and one more.
struct ClampCase {
    std::string name;
    std::vector<std::string> keys;
    std::string value;
    int left_color;
    int right_color;
};
void PrintTo(const ClampCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<ClampCase> clamp_cases() {
    const struct {
        std::string key;
        const char* key_name;
        const char* value;
        int left_color;
        int right_color;
    } steps[] = {
        {kLeft, "Left", "300 ", 12, 10},   {kLeft, "Left", "300 ", 12, 10},
        {kRight, "Right", "1200", 10, 10}, {kRight, "Right", "2400", 10, 10},
        {kRight, "Right", "4800", 10, 10}, {kRight, "Right", "9600", 10, 12},
        {kRight, "Right", "9600", 10, 12}, {kLeft, "Left", "4800", 10, 10},
    };
    std::vector<ClampCase> cases;
    ClampCase c{"Down", {kDown}, "", 0, 0};
    // Name and keys grow while value and colours are replaced, so each copy holds the state after
    // its last key. The third case is Down, Left, Left, Right and ends on 1200: the Left that was
    // clamped at 300 leaves nothing for Right to undo.
    for (const auto& step : steps) {
        c.name += std::string(" ") + step.key_name;
        c.keys.push_back(step.key);
        c.value = step.value;
        c.left_color = step.left_color;
        c.right_color = step.right_color;
        cases.push_back(c);
    }
    return cases;
}

class EditorSteps : public ParameterEditor, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(EditorSteps, RightAndLeftClampAtBothEndsWithRedMarkers) {
    const ClampCase& c = GetParam();
    ASSERT_FALSE(edit(Driver::tfpcx, c.keys));
    EXPECT_EQ(settings.tfpcx_baud, c.value);
    // Compares all four columns, blank included, so a digit of 1200 left behind "300 " would be
    // noticed.
    EXPECT_EQ(text(8, 66, 69), c.value);
    EXPECT_EQ(at(8, 63).attr, attr(c.left_color, 0));
    EXPECT_EQ(at(8, 77).attr, attr(c.right_color, 0));
}

INSTANTIATE_TEST_SUITE_P(BaudRate, EditorSteps, ::testing::ValuesIn(clamp_cases()), CaseName());

TEST_F(ParameterEditor, RightOnThePctncComPortChoosesItsIrqAtOnce) {
    ASSERT_FALSE(edit(Driver::pctnc, {kRight}));
    EXPECT_EQ(text(6, 27, 27), "2");
    EXPECT_EQ(text(8, 27, 27), "3");
    // This run continues from the settings the first one left, port 2 with IRQ 3. Two Rights pass
    // port 3 with IRQ 5 and end on port 4 with IRQ 7.
    ASSERT_FALSE(edit(Driver::pctnc, {kRight, kRight}));
    EXPECT_EQ(text(6, 27, 27), "4");
    EXPECT_EQ(text(8, 27, 27), "7");
}

TEST_F(ParameterEditor, PctncRowTwelveShowsBothMarkersRedFromTheSecondPass) {
    // "<" is drawn before its colour turns red, so only the second pass on
    // the row shows it red.
    ASSERT_FALSE(edit(Driver::pctnc, {kDown, kDown, kDown}));
    // Three Downs from row 6 lead here, the PCTNC row without a list. Both markers turn red
    // although there is no value standing at an end.
    EXPECT_EQ(at(12, 24).attr, attr(12, 0));
    EXPECT_EQ(at(12, 38).attr, attr(12, 0));
}

TEST_F(ParameterEditor, PctncRowTwelveIsFixedRightAndLeftChangeNothing) {
    // Read from the main screen before the editor runs. Six columns cover the widest entry of this
    // panel, 115200.
    const std::string before =
        text(6, 27, 32) + text(8, 27, 32) + text(10, 27, 32) + text(12, 27, 32) + text(14, 27, 32);
    ASSERT_FALSE(edit(Driver::pctnc, {kDown, kDown, kDown, kRight, kLeft, kLeft}));
    EXPECT_EQ(at(12, 24).ch, '<');
    EXPECT_EQ(at(12, 24).attr, attr(12, 0));
    EXPECT_EQ(at(12, 38).ch, '>');
    EXPECT_EQ(at(12, 38).attr, attr(12, 0));
    EXPECT_EQ(text(6, 27, 32) + text(8, 27, 32) + text(10, 27, 32) + text(12, 27, 32) +
                  text(14, 27, 32),
              before);
    EXPECT_EQ(text(12, 27, 30), "AUTO");
}

TEST_F(ParameterEditor, TfpcxRowTwelveEditsTheChannels) {
    ASSERT_FALSE(edit(Driver::tfpcx, {kDown, kDown, kDown, kRight}));
    // Row 12 is fixed for PCTNC only. In this panel the stored "10" is the first entry, so "<" is
    // red until Right moves on to the second and greens it.
    EXPECT_EQ(text(12, 66, 67), "20");
    EXPECT_EQ(at(12, 63).attr, attr(10, 0));
}

struct KeyCase {
    const char* name;
    std::vector<std::string> keys;
    int row;
    // The port expected after the keys, starting from the stored "1". It shows whether a key acted
    // as Right or Left, which the row alone cannot.
    std::string pctnc_com;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class EditorKeys : public ParameterEditor, public ::testing::WithParamInterface<KeyCase> {};

// On a PC keyboard an extended key is a zero character and a code letter, and Alt+F1 has "h" where
// Up has "H", so upper-casing makes them equal. A lone "h" or "P" has no zero character in front
// and must do nothing.
TEST_P(EditorKeys, UpperCasingMakesExtendedKeysActAsEditorKeys) {
    const KeyCase& c = GetParam();
    ASSERT_FALSE(edit(Driver::pctnc, c.keys));
    EXPECT_EQ(state.cursor_row, c.row);
    EXPECT_EQ(settings.pctnc_com, c.pctnc_com);
    expect_markers_only_on(c.row, 24, 38);
}

// Two Rights precede Alt+F4 because a Left at port 1 would be clamped and look like no effect. The
// port goes from 1 to 2 to 3 and back to 2.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditorKeys,
    ::testing::Values(
        KeyCase{"Alt+F1 as Up", {kAltF1}, 14, "1"}, KeyCase{"Alt+F9 as Down", {kAltF9}, 8, "1"},
        KeyCase{"Alt+F6 as Right", {kAltF6}, 6, "2"},
        KeyCase{"Alt+F4 as Left", {kRight, kRight, kAltF4}, 6, "2"},
        KeyCase{"letters, Enter and other keys do nothing", {"h", "P", "\r", kF1, " "}, 6, "1"}),
    CaseName());

TEST_F(ParameterEditor, CtrlF7SavesLikeF10) {
    // Right changes two values, port 2 and its IRQ 3, so the saved file differs from the stored
    // one in both.
    EXPECT_TRUE(edit(Driver::pctnc, {kRight, kCtrlF7}));
    EXPECT_EQ(read_file("velotar.dat"),
              parameter_file_bytes({"2", "1200", "800", "10", "YES", "2", "3", "38400", "NO\xff"}));
}

TEST_F(ParameterEditor, F10ShowsTheMessageThenPlaysTheLightsThenWritesTheFile) {
    // The file must still be the stored one while the lights run.

    struct ProbeLeds : Leds {
        // Called at each change of the lights, in the middle of saving, so it can record the file
        // and the message at moments that are over once the editor has returned.
        void set(std::uint8_t v) override {
            values.push_back(v);
            file_during.push_back(read_file("velotar.dat"));
            message_during.push_back(cells_text(console->model(), 19, 31, 47));
        }
        bool shown() const override { return true; }
        // The console is built on this object, so the pointer can only be filled in afterwards.
        // That has to happen before the lights first change, since set() dereferences it.
        Console* console = nullptr;
        std::vector<int> values;
        std::vector<std::string> file_during;
        std::vector<std::string> message_during;
    } leds;
    // Shares the fixture's clock, keys, display and commands but has its own lights and its own
    // screen model. The screen checks below therefore read probed, not console.
    Console probed{Platform{h.clock, h.keys, h.display, leds, h.commands}};
    leds.console = &probed;
    probed.console_screen_mode(0);
    // Four Downs reach row 14, where Left turns the stored YES into NO\xff. The saved file then
    // differs from kStored, so a write before the lights would be seen.
    for (const std::string& key : {kDown, kDown, kDown, kDown, kLeft, kF10}) h.keys.add(key);
    run_parameter_editor(probed, config, settings, state, flags, Driver::tfpcx);

    EXPECT_EQ(leds.values.size(), 15u); // fourteen lit steps and the final 0
    EXPECT_EQ(leds.values.back(), 0);
    for (const std::string& file : leds.file_during) EXPECT_EQ(file, kStored);
    for (const std::string& message : leds.message_during) EXPECT_EQ(message, "Saving parameters");
    EXPECT_EQ(probed.model().at(19, 31).attr, attr(15, 0));
    EXPECT_EQ(read_file("velotar.dat"), parameter_file_bytes({"2", "1200", "800", "10", "NO\xff",
                                                              "1", "4", "38400", "NO\xff"}));
}

TEST_F(ParameterEditor, F10WithoutChangesWritesTheSameValues) {
    // The file is emptied first, so the expected values can only be there because F10 wrote them,
    // changed or not.
    write_file("velotar.dat", "");
    EXPECT_TRUE(edit(Driver::pctnc, {kF10}));
    EXPECT_EQ(read_file("velotar.dat"), kStored);
}

TEST_F(ParameterEditor, EscapePlaysTheLightsAndWritesNothing) {
    // By the time of Escape the settings in memory have changed, to port 2 with IRQ 3 and then to
    // IRQ 4. It is the file that keeps the stored values.
    EXPECT_TRUE(edit(Driver::pctnc, {kRight, kDown, kRight, kEscape}));
    EXPECT_EQ(read_file("velotar.dat"), kStored);
    EXPECT_EQ(h.leds.values.size(), 15u);
    EXPECT_EQ(h.leds.values.back(), 0);
    // The place where F10 shows its message stays blank.
    EXPECT_EQ(text(19, 31, 47), std::string(17, ' '));
}

TEST_F(ParameterEditor, EachUseStartsAgainOnTheComRowInGreen) {
    // Port 2 is at neither end, so green markers in the second run show that the red left over
    // from row 14 was reset.
    settings.pctnc_com = "2";
    EXPECT_TRUE(edit(Driver::pctnc, {kDown, kDown, kDown, kDown, kEscape}));
    EXPECT_EQ(state.cursor_row, 14);
    EXPECT_EQ(state.left_marker_color, 12); // terminal mode "NO" is the first entry
    draw_main_screen();
    ASSERT_FALSE(edit(Driver::pctnc, {}));
    EXPECT_EQ(state.cursor_row, 6);
    expect_markers_only_on(6, 24, 38);
    EXPECT_EQ(at(6, 24).attr, attr(10, 0));
    EXPECT_EQ(at(6, 38).attr, attr(10, 0));
}

TEST_F(ParameterEditor, StoredTextInNoListTakesTheEntryOfItsCarriedNumber) {
    // "38401" stands for no entry: its number is still 0, so Right selects
    // the first entry.
    settings.pctnc_baud = "38401";
    // The two Downs move the cursor but no number. Right makes 0 into 1, which is below the first
    // entry's 10 and is clamped to it.
    ASSERT_FALSE(edit(Driver::pctnc, {kDown, kDown, kRight}));
    EXPECT_EQ(text(10, 27, 32), "1200  ");
}

TEST_F(ParameterEditor, NumbersCarriedAcrossUsesPickTheEntryForTextInNoList) {
    // Twelve Right presses on the COM row carry the baud rate's number to 12
    // (the number lives across uses of the editor).
    settings.pctnc_baud = "38401";
    // The port stops at 4 after three presses, but the baud rate's number rises with all twelve.
    std::vector<std::string> keys(12, kRight);
    keys.push_back(kEscape);
    ASSERT_TRUE(edit(Driver::pctnc, keys));
    // Only the settings go back to their defaults; state is kept, because it carries the number.
    // In the second run 12 + 1 = 13 selects the fourth entry, 9600.
    settings = default_settings();
    settings.pctnc_baud = "38401";
    draw_main_screen();
    ASSERT_FALSE(edit(Driver::pctnc, {kDown, kDown, kRight}));
    EXPECT_EQ(text(10, 27, 32), "9600  ");
}

} // namespace
} // namespace vt::testing
