/*
 * Tests the fixed option lists behind the parameter editor, from the table itself to the bytes
 * saved in velotar.dat. sync_option_indices derives each parameter's number from its stored text
 * and turns end markers red; step_option moves the numbers, writes the selected text back and
 * turns markers green. A number is 10 plus the entry's position, so the first entry has 10. Both
 * work on a shared EditorState and DriverSettings, and a sync has to come before a step so that
 * numbers and texts agree. One group of tests drives the whole editor with queued keys, the others
 * call the functions directly.
 */
#include "console/testing/headless.h"
#include "console/testing/temp_dir.h"
#include "editor/option_lists.h"
#include "editor/parameter_editor.h"
#include "settings/parameter_file.h"
#include "tests/support/case_names.h"
#include "tests/support/keys.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace vt::testing {
namespace {

// Returns a reference into the state. The value of Parameter doubles as the position in
// option_index, so the order of that enum matters to these tests.
int& index_of(EditorState& state, Parameter p) {
    return state.option_index[static_cast<std::size_t>(p)];
}

TEST(OptionLists, EveryListHasOneWidthAndEachScreenRowOneList) {
    // The driver belongs to the key because both panels use the same row numbers: row 6 is a COM
    // port on each of them.
    std::set<std::pair<Driver, int>> places;
    for (const OptionList& list : option_lists()) {
        // Stops the test here, because front() on an empty list below would be undefined.
        ASSERT_FALSE(list.entries.empty());
        for (std::string_view entry : list.entries) {
            EXPECT_EQ(entry.size(), list.entries.front().size()) << entry;
        }
        EXPECT_TRUE(places.insert({list.driver, list.row}).second) << list.row;
        // Compares addresses, not contents: the lookup has to return the very element of
        // option_lists().
        EXPECT_EQ(option_list_at(list.driver, list.row), &list);
    }
    // Five rows of the TFPCX panel and four of the PCTNC panel. The fixed PCTNC row shows a value
    // but has no list, hence the null lookup.
    EXPECT_EQ(places.size(), 9u);
    EXPECT_EQ(option_list_at(Driver::pctnc, kPctncFixedRow), nullptr);
}

// velotar.dat as the editor saves it: the stored values, the parameter on
// the given row of the driver's panel started at start, Right pressed that
// many times, then F10.
std::string saved_after_rights(Driver driver, int row, std::string DriverSettings::*field,
                               const std::string& start, int rights) {
    TempDir dir;
    // The console is built on the platform of h, so h has to be declared first and is destroyed
    // last of the two.
    Headless h;
    Console console{h.platform()};
    console.console_screen_mode(0);
    DriverSettings settings = default_settings();
    settings.*field = start;
    // The file and the settings in memory start out equal, so a difference in the saved file comes
    // from the keys pressed.
    write_file(kParameterFileName, parameter_file_text(settings));
    EditorState state;
    // The rows lie two apart and the panel starts on row 6, so row 14 takes four Downs (6, 8, 10,
    // 12). The fixed PCTNC row counts as a stop like the others.
    for (int r = 6; r < row; r += 2) h.keys.add(kDown);
    for (int i = 0; i < rights; ++i) h.keys.add(kRight);
    // All keys are queued before the editor runs, so F10 has to be the last one: it is what ends
    // the run and saves.
    h.keys.add(kF10);
    run_parameter_editor(console, shipped_colours_config(), settings, state, SharedFlags{}, driver);
    return read_file("velotar.dat");
}

// Each list written out in full: Right from its first entry steps through
// every one, byte for byte as velotar.dat stores it, and stops at the last.
struct ListCase {
    const char* name;
    Driver driver;
    int row;
    Parameter parameter;
    // Pointer to the string in DriverSettings that the case edits, so that one test body serves
    // all nine parameters. It has to name the same setting as parameter does.
    std::string DriverSettings::*field;
    std::vector<std::string> entries;
    // The PCTNC COM port only: the IRQ saved along with each entry.
    std::vector<std::string> paired_irq;
};
// GoogleTest finds this overload by the argument's type and shows the name in its messages;
// without it the raw bytes of the struct would be printed.
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

// Trailing blanks and \xff bytes belong to the entries and fill them up to the width of their
// list: "NO\xff" is three bytes, like "YES". Dropping one here would make the comparison with the
// saved file fail.
const ListCase kListCases[] = {
    {"PCTNC COM port",
     Driver::pctnc,
     6,
     Parameter::pctnc_com,
     &DriverSettings::pctnc_com,
     {"1", "2", "3", "4"},
     {"4", "3", "5", "7"}},
    {"PCTNC IRQ",
     Driver::pctnc,
     8,
     Parameter::pctnc_irq,
     &DriverSettings::pctnc_irq,
     {"3", "4", "5", "7"},
     {}},
    {"PCTNC baud rate",
     Driver::pctnc,
     10,
     Parameter::pctnc_baud,
     &DriverSettings::pctnc_baud,
     {"1200  ", "2400  ", "4800  ", "9600  ", "19200 ", "38400 ", "57600 ", "115200"},
     {}},
    {"terminal mode",
     Driver::pctnc,
     14,
     Parameter::terminal_mode,
     &DriverSettings::terminal_mode,
     {"NO\xff", "YES"},
     {}},
    {"TFPCX COM port",
     Driver::tfpcx,
     6,
     Parameter::tfpcx_com,
     &DriverSettings::tfpcx_com,
     {"1", "2", "3", "4"},
     {}},
    {"TFPCX baud rate",
     Driver::tfpcx,
     8,
     Parameter::tfpcx_baud,
     &DriverSettings::tfpcx_baud,
     {"300 ", "1200", "2400", "4800", "9600"},
     {}},
    {"TFPCX buffers",
     Driver::tfpcx,
     10,
     Parameter::tfpcx_buffers,
     &DriverSettings::tfpcx_buffers,
     {"100 ", "200 ", "300 ", "400 ", "500 ", "600 ", "700 ", "800 ", "900 ", "1000", "1100",
      "1200", "1300", "1400"},
     {}},
    {"TFPCX channels",
     Driver::tfpcx,
     12,
     Parameter::tfpcx_channels,
     &DriverSettings::tfpcx_channels,
     {"10", "20", "30", "40"},
     {}},
    {"TFPCX.INI loaded",
     Driver::tfpcx,
     14,
     Parameter::tfpcx_ini,
     &DriverSettings::tfpcx_ini,
     {"NO\xff", "YES"},
     {}},
};

class SavedOptions : public ::testing::TestWithParam<ListCase> {};

TEST_P(SavedOptions, RightStepsThroughEveryEntryAndF10SavesItByteForByte) {
    const ListCase& c = GetParam();
    const DriverSettings stored = default_settings();
    // Has to follow the order of Parameter, since slot and the IRQ position below index into it:
    // tfpcx_com is 0 and terminal_mode is 8.
    const std::vector<std::string> file_order = {
        stored.tfpcx_com,      stored.tfpcx_baud, stored.tfpcx_buffers,
        stored.tfpcx_channels, stored.tfpcx_ini,  stored.pctnc_com,
        stored.pctnc_irq,      stored.pctnc_baud, stored.terminal_mode};
    const auto slot = static_cast<std::size_t>(c.parameter);
    const int count = static_cast<int>(c.entries.size());
    // One Right more than the list has entries: the last one stays.
    for (int rights = 0; rights <= count; ++rights) {
        // For the four COM ports rights runs from 0 to 4. Three presses select entry 3, the "4",
        // and the fourth press is held there by min(4, 3).
        const std::size_t entry = static_cast<std::size_t>(std::min(rights, count - 1));
        std::vector<std::string> values = file_order;
        values[slot] = c.entries[entry];
        // The paired IRQ is written by a step, not by merely showing the port. With no Right
        // pressed the default IRQ is therefore still in the file, although the port is already
        // "1".
        if (!c.paired_irq.empty()) {
            values[static_cast<std::size_t>(Parameter::pctnc_irq)] =
                rights == 0 ? stored.pctnc_irq : c.paired_irq[entry];
        }
        EXPECT_EQ(saved_after_rights(c.driver, c.row, c.field, c.entries.front(), rights),
                  parameter_file_bytes(values))
            << rights << " times Right";
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, SavedOptions, ::testing::ValuesIn(kListCases), CaseName());

// Trailing blanks and \xff bytes don't count in the match, so "300" finds "300 " and gets 10.
// Otherwise the whole text has to agree: "3840" is not taken for "38400", and an empty text
// matches nothing.
TEST(SyncOptionIndices, FindsTextsThatReadAsAnEntryAndKeepsTheNumberOfOthers) {
    struct Case {
        Parameter parameter;
        std::string DriverSettings::*field;
        std::string text;
        int number; // 7: kept
    };
    const Case cases[] = {
        {Parameter::tfpcx_com, &DriverSettings::tfpcx_com, "2", 11},
        {Parameter::tfpcx_baud, &DriverSettings::tfpcx_baud, "300", 10},
        {Parameter::tfpcx_buffers, &DriverSettings::tfpcx_buffers, "800", 17},
        {Parameter::tfpcx_buffers, &DriverSettings::tfpcx_buffers, "800 \xff ", 17},
        {Parameter::tfpcx_channels, &DriverSettings::tfpcx_channels, "10", 10},
        {Parameter::tfpcx_ini, &DriverSettings::tfpcx_ini, "YES ", 11},
        {Parameter::pctnc_irq, &DriverSettings::pctnc_irq, "4", 11},
        {Parameter::pctnc_baud, &DriverSettings::pctnc_baud, "38400", 15},
        {Parameter::pctnc_baud, &DriverSettings::pctnc_baud, "115200 ", 17},
        {Parameter::terminal_mode, &DriverSettings::terminal_mode, "NO", 10},
        {Parameter::terminal_mode, &DriverSettings::terminal_mode, "NO\xff\xff", 10},
        // Only the end of a text is left out, and case still matters.
        {Parameter::tfpcx_ini, &DriverSettings::tfpcx_ini, "yes", 7},
        {Parameter::pctnc_com, &DriverSettings::pctnc_com, " 1", 7},
        {Parameter::pctnc_baud, &DriverSettings::pctnc_baud, "38401", 7},
        {Parameter::pctnc_baud, &DriverSettings::pctnc_baud, "3840", 7},
        {Parameter::tfpcx_baud, &DriverSettings::tfpcx_baud, "9601", 7},
        {Parameter::terminal_mode, &DriverSettings::terminal_mode, "N", 7},
        {Parameter::terminal_mode, &DriverSettings::terminal_mode, "", 7},
    };
    for (const Case& c : cases) {
        EditorState state;
        // 7 lies below 10, the lowest number a match can give, so a 7 left afterwards proves that
        // nothing was found.
        state.option_index.fill(7);
        DriverSettings s = default_settings();
        // The dot binds tighter than .*, so this reads as s.*(c.field): the member of s that the
        // case names.
        s.*c.field = c.text;
        sync_option_indices(state, s);
        EXPECT_EQ(index_of(state, c.parameter), c.number) << '"' << c.text << '"';
    }
}

// Colour 12 on the left means the first entry, on the right the last one. A 10 is the colour a new
// EditorState starts with, which a value between the ends, or one matching no entry, leaves alone.
TEST(SyncOptionIndices, ColoursTheMarkerOfTheEndTheCursorValueStandsAt) {
    struct Case {
        Driver driver;
        int row;
        std::string DriverSettings::*field;
        std::string text;
        int left;
        int right;
    };
    const Case cases[] = {
        {Driver::pctnc, 6, &DriverSettings::pctnc_com, "1", 12, 10},
        {Driver::pctnc, 6, &DriverSettings::pctnc_com, "4", 10, 12},
        {Driver::pctnc, 6, &DriverSettings::pctnc_com, "2", 10, 10},
        {Driver::pctnc, 10, &DriverSettings::pctnc_baud, "38400", 10, 10},
        {Driver::pctnc, 10, &DriverSettings::pctnc_baud, "1200", 12, 10},
        {Driver::pctnc, 14, &DriverSettings::terminal_mode, "YES", 10, 12},
        {Driver::pctnc, 14, &DriverSettings::terminal_mode, "NO", 12, 10},
        {Driver::pctnc, 14, &DriverSettings::terminal_mode, "yes", 10, 10},
        {Driver::tfpcx, 10, &DriverSettings::tfpcx_buffers, "1400", 10, 12},
        {Driver::tfpcx, 14, &DriverSettings::tfpcx_ini, "NO\xff", 12, 10},
        // the colours belong to the cursor's row of the edited driver only
        {Driver::tfpcx, 6, &DriverSettings::pctnc_com, "4", 10, 10},
        {Driver::pctnc, 12, &DriverSettings::tfpcx_channels, "10", 10, 10},
    };
    for (const Case& c : cases) {
        EditorState state;
        state.driver = c.driver;
        state.cursor_row = c.row;
        DriverSettings s = default_settings();
        // Puts both COM ports between the ends, so that neither colours a marker by itself. This
        // has to come before the case's own text, which may replace one of them.
        s.pctnc_com = "2";
        s.tfpcx_com = "2";
        s.*c.field = c.text;
        sync_option_indices(state, s);
        EXPECT_EQ(state.left_marker_color, c.left) << c.text << " row " << c.row;
        EXPECT_EQ(state.right_marker_color, c.right) << c.text << " row " << c.row;
    }
}

// Sync only sets 12 and leaves a marker alone when the value is away from that end. Going back to
// 10 is the work of step_option.
TEST(SyncOptionIndices, NeverTurnsAMarkerBackToGreen) {
    EditorState state;
    state.left_marker_color = 12;
    state.right_marker_color = 12;
    DriverSettings s = default_settings();
    s.pctnc_com = "2";
    sync_option_indices(state, s);
    EXPECT_EQ(state.left_marker_color, 12);
    EXPECT_EQ(state.right_marker_color, 12);
}

// GoogleTest builds a new fixture for each test, but the cases looped over inside one test share
// its state and settings. A loop has to reset whatever could carry over from one case to the next.
class StepOption : public ::testing::Test {
  protected:
    void SetUp() override { console.console_screen_mode(0); }

    // One editor pass's sync, then a step, as Right (+1) or Left (-1) does it.
    void step(Driver driver, int row, int delta) {
        state.driver = driver;
        state.cursor_row = row;
        // step_option starts from the numbers, so they are first brought in line with texts the
        // test has just assigned. A text that matches no entry keeps its carried number through
        // this call.
        sync_option_indices(state, settings);
        step_option(console, state, settings, delta);
    }

    Headless h;
    Console console{h.platform()};
    EditorState state;
    DriverSettings settings = default_settings();
};

// The IRQ follows the port reached, whatever it was before: "4" with IRQ "3" stepped right stays
// at "4" but gets IRQ "7". The screen is checked too, since the IRQ on row 8 has to be redrawn by
// a step made on row 6.
TEST_F(StepOption, PctncComPortWritesItsIrq) {
    struct Case {
        std::string com;
        std::string irq;
        int delta;
        std::string new_com;
        std::string new_irq;
    };
    const Case cases[] = {
        {"1", "5", -1, "1", "4"}, // clamped at the first port, the IRQ still written
        {"1", "4", +1, "2", "3"}, {"2", "3", +1, "3", "5"}, {"3", "5", +1, "4", "7"},
        {"4", "3", +1, "4", "7"}, {"4", "7", -1, "3", "5"},
    };
    for (const Case& c : cases) {
        settings.pctnc_com = c.com;
        settings.pctnc_irq = c.irq;
        step(Driver::pctnc, 6, c.delta);
        EXPECT_EQ(settings.pctnc_com, c.new_com) << c.com << c.delta;
        EXPECT_EQ(settings.pctnc_irq, c.new_irq) << c.com << c.delta;
        EXPECT_EQ(cells_text(console.model(), 6, 27, 27), c.new_com);
        EXPECT_EQ(cells_text(console.model(), 8, 27, 27), c.new_irq);
    }
}

// The pairing works in one direction and for one driver: stepping the IRQ leaves the port alone,
// and the TFPCX port, though also on row 6, leaves the PCTNC IRQ alone.
TEST_F(StepOption, IrqAndTfpcxComPortWriteOnlyThemselves) {
    settings.pctnc_com = "2";
    settings.pctnc_irq = "3";
    step(Driver::pctnc, 8, +1);
    EXPECT_EQ(settings.pctnc_irq, "4");
    EXPECT_EQ(settings.pctnc_com, "2");

    step(Driver::tfpcx, 6, +1);
    EXPECT_EQ(settings.tfpcx_com, "3");
    EXPECT_EQ(settings.pctnc_irq, "4");
}

// From "115200" a step left reaches "57600 ", one short of the last entry, so the right marker
// turns 10. A step that arrives at an end or is clamped there changes neither marker. In a list of
// two, each entry is one away from the opposite end.
TEST_F(StepOption, MarkersTurnGreenOnlyOneEntryAwayFromTheirEnd) {
    struct Case {
        Driver driver;
        int row;
        std::string DriverSettings::*field;
        std::string from;
        int delta;
        std::string to;
        // colours right after the step, from 12 on both sides
        int left_after_step;
        int right_after_step;
    };
    const Case cases[] = {
        {Driver::pctnc, 10, &DriverSettings::pctnc_baud, "2400  ", -1, "1200  ", 12, 12},
        {Driver::pctnc, 10, &DriverSettings::pctnc_baud, "1200  ", +1, "2400  ", 10, 12},
        {Driver::pctnc, 10, &DriverSettings::pctnc_baud, "115200", -1, "57600 ", 12, 10},
        {Driver::pctnc, 10, &DriverSettings::pctnc_baud, "115200", +1, "115200", 12, 12},
        {Driver::pctnc, 14, &DriverSettings::terminal_mode, "YES", -1, "NO\xff", 12, 10},
        {Driver::pctnc, 14, &DriverSettings::terminal_mode, "NO\xff", +1, "YES", 10, 12},
        {Driver::tfpcx, 8, &DriverSettings::tfpcx_baud, "300 ", -1, "300 ", 12, 12},
        {Driver::tfpcx, 10, &DriverSettings::tfpcx_buffers, "1300", +1, "1400", 12, 12},
    };
    for (const Case& c : cases) {
        settings.*c.field = c.from;
        state.driver = c.driver;
        state.cursor_row = c.row;
        sync_option_indices(state, settings);
        // Set between the sync and the step, which is why step() isn't used here: a 10 found
        // afterwards can only come from step_option.
        state.left_marker_color = 12;
        state.right_marker_color = 12;
        step_option(console, state, settings, c.delta);
        EXPECT_EQ(settings.*c.field, c.to) << c.from << c.delta;
        EXPECT_EQ(state.left_marker_color, c.left_after_step) << c.from << c.delta;
        EXPECT_EQ(state.right_marker_color, c.right_after_step) << c.from << c.delta;
    }
}

// The sync inside step() reddens the right marker for "YES", and the step turns it green again.
// The left one stays green although "NO" is the first entry, until the following sync looks at the
// new text.
TEST_F(StepOption, TerminalModeNoTurnsTheLeftMarkerRedOnTheNextPass) {
    settings.terminal_mode = "YES";
    step(Driver::pctnc, 14, -1);
    EXPECT_EQ(settings.terminal_mode, "NO\xff");
    EXPECT_EQ(state.right_marker_color, 10);
    EXPECT_EQ(state.left_marker_color, 10);
    sync_option_indices(state, settings);
    EXPECT_EQ(state.left_marker_color, 12);
    // "YES" left no trace in the panel
    EXPECT_EQ(cells_text(console.model(), 14, 27, 29), "NO\xff");
}

// A step moves the number of every parameter of the driver; at the next pass
// each text that stands for an entry takes its own number again, while one
// that stands for none keeps the moved number: it drifts with every step on
// the driver's other rows, as operators see when they then step it.
TEST_F(StepOption, EveryNumberOfTheEditedDriverMoves) {
    const struct {
        const char* name;
        std::string baud;
        int baud_after_next_pass; // its number's move, once the next pass synced
    } cases[] = {
        {"every text stands for an entry", "38400 ", 0},
        {"the baud rate stands for no entry", "38401", 1},
    };
    const auto baud = static_cast<std::size_t>(Parameter::pctnc_baud);
    const auto irq = static_cast<std::size_t>(Parameter::pctnc_irq);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a new state, the number that drifted in one case would be carried into the next.
        state = EditorState();
        settings = default_settings();
        settings.pctnc_com = "2";
        settings.pctnc_baud = c.baud;
        sync_option_indices(state, settings);
        // Taken after a sync, so that the differences below come from the step alone.
        const auto before = state.option_index;
        step(Driver::pctnc, 8, +1);
        for (int p = 0; p < kParameterCount; ++p) {
            // The TFPCX parameters come before pctnc_com in the enum, so this picks out those of
            // the edited driver.
            const bool pctnc = p >= static_cast<int>(Parameter::pctnc_com);
            EXPECT_EQ(state.option_index[p], before[p] + (pctnc ? 1 : 0)) << p;
        }
        sync_option_indices(state, settings);
        for (std::size_t p = 0; p < before.size(); ++p) {
            // The IRQ keeps its move because its text really changed to the next entry. The other
            // matching texts are unchanged and get their old numbers back, while "38401" can't be
            // found and keeps the extra 1.
            const int moved = p == irq ? 1 : p == baud ? c.baud_after_next_pass : 0;
            EXPECT_EQ(state.option_index[p], before[p] + moved) << p;
        }
    }
}

// The row has no list, so there is no text to write, yet the step still moves the driver's numbers
// and redraws its values.
TEST_F(StepOption, FixedPctncRowChangesNoTextButMovesTheNumbers) {
    sync_option_indices(state, settings);
    const DriverSettings before = settings;
    const auto numbers = state.option_index;
    state.cursor_row = kPctncFixedRow;
    step_option(console, state, settings, -1);
    EXPECT_EQ(settings.pctnc_com, before.pctnc_com);
    EXPECT_EQ(settings.pctnc_irq, before.pctnc_irq);
    EXPECT_EQ(settings.pctnc_baud, before.pctnc_baud);
    EXPECT_EQ(settings.terminal_mode, before.terminal_mode);
    EXPECT_EQ(state.option_index[static_cast<std::size_t>(Parameter::pctnc_com)],
              numbers[static_cast<std::size_t>(Parameter::pctnc_com)] - 1);
    // the values are still redrawn
    EXPECT_EQ(cells_text(console.model(), 12, 27, 30), "AUTO");
    // Five cells are read, which leaves out the blank that fills the entry up to six.
    EXPECT_EQ(cells_text(console.model(), 10, 27, 31), "38400");
}

// The number is limited to the list only when the entry is picked. Twelve Rights on the COM row
// leave the baud rate at 12, the next step makes it 13, and position 3 is "9600  ". After twenty,
// 21 is past the last number, 17, and gives "115200".
TEST_F(StepOption, TextThatStandsForNoEntryTakesTheEntryItsCarriedNumberSelects) {
    struct Case {
        int earlier_right_presses_on_com_row;
        int delta;
        std::string baud;
    };
    const Case cases[] = {
        {0, +1, "1200  "}, // 0 + 1 is clamped to the first entry
        {0, -1, "1200  "},
        {12, +1, "9600  "}, // 12 + 1
        {20, +1, "115200"}, // clamped to the last
    };
    for (const Case& c : cases) {
        EditorState fresh;
        state = fresh;
        settings = default_settings();
        settings.pctnc_baud = "38401";
        // The port itself stops at "4" after a few presses, but the number of the unmatched baud
        // rate goes on rising with each one.
        for (int i = 0; i < c.earlier_right_presses_on_com_row; ++i) step(Driver::pctnc, 6, +1);
        step(Driver::pctnc, 10, c.delta);
        EXPECT_EQ(settings.pctnc_baud, c.baud) << c.earlier_right_presses_on_com_row;
    }
}

} // namespace
} // namespace vt::testing
