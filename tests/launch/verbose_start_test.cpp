// Shift+F5: the verbose runpctnc.bat on a wiped, undimmed screen.

#include "tests/support/keys.h"
#include "tests/support/program_run.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

namespace vt::testing {
namespace {

TEST(VerboseStart, ScreenIsWipedButNotDimmed) {
    ProgramRun run(config_with(kNoWaiting));
    run.key(kShiftF5);
    run.go();
    const CommandSeen& seen = run.only_command();
    // The screen array counts from 0, so [0][2] is row 1, column 3, in colour 15 on 1.
    EXPECT_EQ(seen.screen[0][2].ch, 'V');
    EXPECT_EQ(seen.screen[0][2].attr, make_attribute(15, 1));
    EXPECT_EQ(seen.screen[0][0].attr, make_attribute(1, 0));
    // Row 1 keeps its text; the blanks start at row 2, the window top checked below.
    for (int r = 2; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) EXPECT_EQ(seen.screen[r - 1][c - 1].ch, ' ') << r << "," << c;
    EXPECT_EQ(seen.cursor_row, 4);
    EXPECT_EQ(seen.cursor_col, 1);
    EXPECT_EQ(seen.window_top, 2);
    // Undimmed also means that the configured colours still hold their values after the run.
    EXPECT_EQ(run.app->config().title_fg, 15);
    EXPECT_EQ(run.app->config().label_color, 3);
}

} // namespace
} // namespace vt::testing
