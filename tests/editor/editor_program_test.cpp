// The editor inside the whole program: F1 or F2 in the main menu, editing,
// and the reload of velotar.dat that both of its ends lead to.
#include "tests/support/keys.h"
#include "tests/support/program_run.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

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
                                                              "3", "1200  ", "NO\xff"}));
    EXPECT_EQ(text(6, 27, 27), "2");
    EXPECT_EQ(text(8, 27, 27), "3");
    EXPECT_EQ(text(10, 27, 32), "1200  ");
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
    // Twelve presses on the COM row, saved; in the next use a first Right on
    // the stored "38400" lands on the thirteenth entry number.
    std::vector<std::string> keys{kF1};
    for (int i = 0; i < 12; ++i) keys.push_back(kRight);
    keys.push_back(kEscape);
    for (const std::string& key : {kF1, kDown, kDown, kRight, kF10}) keys.push_back(key);
    run(keys);
    EXPECT_EQ(text(10, 27, 32), "9600  ");
    EXPECT_EQ(text(6, 27, 27), "1"); // the first use was abandoned
}

} // namespace
} // namespace vt::testing
