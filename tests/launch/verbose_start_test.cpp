// Shift+F5: the verbose runpctnc.bat on a wiped, undimmed screen.

#include "tests/support/crlf.h"
#include "tests/support/keys.h"
#include "tests/support/program_run.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

namespace vt::testing {
namespace {

TEST(VerboseStart, WritesNineLinesWithoutNul) {
    ProgramRun run(config_with(kNoWaiting));
    run.key(kShiftF5);
    run.go();
    ASSERT_EQ(run.commands.size(), 1u);
    EXPECT_EQ(run.commands[0].line, "runpctnc.bat");
    EXPECT_EQ(run.commands[0].script, "@Echo off\r\n"
                                      "Echo.\r\n"
                                      "Tfpcx -PCOM2 -B1200 -BU800 -C0B -Ftfpcx.ini \r\n"
                                      "PcTnc COM:1 IRQ:4 BAUD:38400 \r\n"
                                      "Tfpcx -u\r\n"
                                      "Echo.\r\n"
                                      "Echo.\r\n"
                                      "Pause\r\n"
                                      "\r\n");
    EXPECT_FALSE(exists("runpctnc.bat"));
    EXPECT_EQ(run.app->startups(), 2);
}

TEST(VerboseStart, TerminalModeClearsFirstAndEndsThePcTncLineWithTerm) {
    DriverSettings s = default_settings();
    s.terminal_mode = "YES";
    s.tfpcx_ini = "NO\xff";
    s.tfpcx_buffers = "100 ";
    ProgramRun run(config_with(kNoWaiting), s);
    run.key(kShiftF5);
    run.go();
    ASSERT_EQ(run.commands.size(), 1u);
    const std::string& script = run.commands[0].script;
    EXPECT_EQ(script, "@Echo off\r\n"
                      "Cls\r\n"
                      "Echo.\r\n"
                      "Tfpcx -PCOM2 -B1200 -BU100  -C0B \r\n"
                      "PcTnc COM:1 IRQ:4 BAUD:38400 Term \r\n"
                      "Tfpcx -u\r\n"
                      "Echo.\r\n"
                      "Echo.\r\n"
                      "Pause\r\n"
                      "\r\n");
    EXPECT_EQ(script.find("Nul"), std::string::npos);
}

TEST(VerboseStart, ScreenIsWipedButNotDimmed) {
    ProgramRun run(config_with(kNoWaiting));
    run.key(kShiftF5);
    run.go();
    ASSERT_EQ(run.commands.size(), 1u);
    const CommandSeen& seen = run.commands[0];
    EXPECT_EQ(seen.screen[0][2].ch, 'V');
    EXPECT_EQ(seen.screen[0][2].attr, make_attribute(15, 1));
    EXPECT_EQ(seen.screen[0][0].attr, make_attribute(1, 0));
    for (int r = 2; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) EXPECT_EQ(seen.screen[r - 1][c - 1].ch, ' ') << r << "," << c;
    EXPECT_EQ(seen.cursor_row, 4);
    EXPECT_EQ(seen.cursor_col, 1);
    EXPECT_EQ(seen.window_top, 2);
    EXPECT_EQ(run.app->config().title_fg, 15);
    EXPECT_EQ(run.app->config().label_color, 3);
}

} // namespace
} // namespace vt::testing
