// The editor inside the whole program: F1 or F2 in the main menu, editing,
// and the reload of velotar.dat that both of its ends lead to.
#include "tests/support/case_names.h"
#include "tests/support/keys.h"
#include "tests/support/program_run.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vt::testing {
namespace {

constexpr Micros kKeyGap = 1'000'000;

class EditorProgram : public ::testing::Test {
  protected:
    void SetUp() override { write_file("velotar.cfg", config_with(kNoWaiting)); }

    // Types the keys a second apart, so that none of them falls into the
    // light animation that F1, F2 and the editor's ends play, and runs the
    // program until it waits for a key that will not come.
    void run(const std::vector<std::string>& keys) {
        for (const std::string& key : keys) program.platform.keys.then(key, kKeyGap);
        program.go();
        EXPECT_TRUE(program.exhausted);
        screen = program.screen();
    }

    std::string text(int row, int from, int to) const { return cells_text(screen, row, from, to); }

    ProgramRun program;
    ScreenModel screen;
};

TEST_F(EditorProgram, F10SavesTheEditedValuesAndTheMenuShowsThemAfterTheReload) {
    // No velotar.dat: the program starts from the default file.
    run({kF1, kRight, kDown, kDown, kRight, kF10});
    EXPECT_EQ(read_file("velotar.dat"), parameter_file_bytes({"2", "1200", "800", "10", "YES", "2",
                                                              "3", "57600 ", "NO\xff"}));
    EXPECT_EQ(text(6, 27, 27), "2");
    EXPECT_EQ(text(8, 27, 27), "3");
    EXPECT_EQ(text(10, 27, 32), "57600 ");
    // the menu again: key bar, no markers, no message
    EXPECT_EQ(text(23, 1, 12), "F1Set PCTNC ");
    EXPECT_EQ(text(10, 24, 24), " ");
    EXPECT_EQ(text(10, 38, 38), " ");
    EXPECT_EQ(text(19, 31, 47), std::string(17, ' '));
}

TEST_F(EditorProgram, EscapeLeavesTheFileAndTheMenuShowsTheStoredValuesAgain) {
    const std::string stored =
        parameter_file_bytes({"4", "9600", "1400", "40", "NO\xff", "3", "5", "9600  ", "YES"});
    write_file("velotar.dat", stored);
    run({kF2, kRight, kDown, kRight, kUp, kUp, kRight, kEscape});
    EXPECT_EQ(read_file("velotar.dat"), stored);
    EXPECT_EQ(text(6, 66, 66), "4");
    EXPECT_EQ(text(8, 66, 69), "9600");
    EXPECT_EQ(text(10, 66, 69), "1400");
    EXPECT_EQ(text(12, 66, 67), "40");
    EXPECT_EQ(text(14, 66, 68), "NO\xff");
    EXPECT_EQ(text(6, 27, 27), "3");
    EXPECT_EQ(text(10, 27, 32), "9600  ");
    EXPECT_EQ(text(23, 14, 25), "F2Set TFPCX ");
}

TEST_F(EditorProgram, TheCarriedNumbersSurviveTheReload) {
    // Twelve presses on the COM row, abandoned; in the next use a first Right
    // on a stored "38401", which stands for no entry, lands on the thirteenth
    // entry number.
    write_file("velotar.dat", parameters_with({{15, "38401"}}));
    std::vector<std::string> keys{kF1};
    for (int i = 0; i < 12; ++i) keys.push_back(kRight);
    keys.push_back(kEscape);
    for (const std::string& key : {kF1, kDown, kDown, kRight, kF10}) keys.push_back(key);
    run(keys);
    EXPECT_EQ(text(10, 27, 32), "9600  ");
    EXPECT_EQ(text(6, 27, 27), "1"); // the first use was abandoned
}

// A stored value, the keys typed on it in the editor, and what the operator
// meets: the value and the markers on the screen when F10 is pressed, and
// the value velotar.dat holds afterwards.
struct StepCase {
    std::string name;
    // velotar.dat's line and its text; line 0: no file, the program writes
    // the default one.
    int line;
    std::string stored;
    std::vector<std::string> keys; // F1 or F2 first; F10 is typed after them
    int row;                       // the cursor's row at the end
    std::string shown;
    int left_color;
    int right_color;
    std::string saved;
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<StepCase> step_cases() {
    const std::vector<std::string> pctnc_baud{kF1, kDown, kDown};
    const std::vector<std::string> buffers{kF2, kDown, kDown};
    const std::vector<std::string> terminal_mode{kF1, kDown, kDown, kDown, kDown};
    const auto with = [](std::vector<std::string> keys, const std::string& key) {
        keys.push_back(key);
        return keys;
    };
    return {
        {"the default 38400, Right", 0, "", with(pctnc_baud, kRight), 10, "57600 ", 10, 10,
         "57600 "},
        {"the default 38400, Left", 0, "", with(pctnc_baud, kLeft), 10, "19200 ", 10, 10, "19200 "},
        {"the default 38400, no step", 0, "", pctnc_baud, 10, "38400 ", 10, 10, "38400"},
        {"the default 800, Right", 0, "", with(buffers, kRight), 10, "900 ", 10, 10, "900 "},
        {"the default 800, Left", 0, "", with(buffers, kLeft), 10, "700 ", 10, 10, "700 "},
        {"38400 with two blanks, Right", 15, "38400  ", with(pctnc_baud, kRight), 10, "57600 ", 10,
         10, "57600 "},
        {"1400 with a blank stands at the last entry", 10, "1400 ", buffers, 10, "1400", 10, 12,
         "1400 "},
        {"NO typed by hand stands at the first entry", 16, "NO", terminal_mode, 14, "NO ", 12, 10,
         "NO"},
        {"NO typed by hand, Right", 16, "NO", with(terminal_mode, kRight), 14, "YES", 10, 12,
         "YES"},
        {"NO typed by hand, Left", 16, "NO", with(terminal_mode, kLeft), 14, "NO\xff", 12, 10,
         "NO\xff"},
        // Texts that still stand for no entry take the entry their number,
        // 0 until now, selects: the first.
        {"38401, Right", 15, "38401", with(pctnc_baud, kRight), 10, "1200  ", 12, 10, "1200  "},
        {"9601, Left", 9, "9601", {kF2, kDown, kLeft}, 8, "300 ", 12, 10, "300 "},
        {"yes in lower case, Right", 16, "yes", with(terminal_mode, kRight), 14, "NO\xff", 12, 10,
         "NO\xff"},
        {"a blank before 1, Right", 13, " 1", {kF1, kRight}, 6, "1", 12, 10, "1"},
    };
}

class StoredValue : public EditorProgram, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StoredValue, StepsFromTheValueShown) {
    const StepCase& c = GetParam();
    if (c.line != 0) write_file("velotar.dat", parameters_with({{c.line, c.stored}}));
    const bool pctnc = c.keys.front() == kF1;
    const int value_col = pctnc ? 27 : 66;
    const int left_col = pctnc ? 24 : 63;
    const int right_col = pctnc ? 38 : 77;
    std::string shown;
    int left = -1;
    int right = -1;
    program.keys.on_key = [&](const std::string& key) {
        if (key != kF10) return;
        const ScreenModel& at_save = program.screen();
        const int last_col = value_col + static_cast<int>(c.shown.size()) - 1;
        shown = cells_text(at_save, c.row, value_col, last_col);
        left = at_save.at(c.row, left_col).attr & 0x0F;
        right = at_save.at(c.row, right_col).attr & 0x0F;
    };
    std::vector<std::string> keys = c.keys;
    keys.push_back(kF10);
    run(keys);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(left, c.left_color);
    EXPECT_EQ(right, c.right_color);
    const int saved_line = c.line != 0 ? c.line : (pctnc ? 15 : 10);
    EXPECT_EQ(read_file("velotar.dat"), parameters_with({{saved_line, c.saved}}));
}

INSTANTIATE_TEST_SUITE_P(StoredTexts, StoredValue, ::testing::ValuesIn(step_cases()), CaseName());

} // namespace
} // namespace vt::testing
