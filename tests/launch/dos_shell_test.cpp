// F3: extern.bat with the external program, and the rebuilt screen after it.

#include "settings/parameter_file.h"
#include "tests/support/case_names.h"
#include "tests/support/crlf.h"
#include "tests/support/keys.h"
#include "tests/support/program_run.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

namespace vt::testing {
namespace {

// Each test queues F3, lets run.go() play the whole program, and then looks at two things: what
// was recorded when the command ran (its line, the script on disk and the screen) and the screen
// left at the end. The run stops when the queued keys are used up while the program still waits
// for one, which sets run.exhausted. Startups are counted from the launch, and coming back from a
// command adds one.
struct ShellCase {
    const char* name;
    std::string config_line;
    std::string program_line;
};
void PrintTo(const ShellCase& c, std::ostream* os) {
    *os << c.name;
}

class ShellScript : public ::testing::TestWithParam<ShellCase> {};

TEST_P(ShellScript, FourLinesRunByCall) {
    const ShellCase& c = GetParam();
    ProgramRun run(config_with(kNoWaiting, {{cfg::external_program, c.config_line}}));
    run.key(kF3);
    run.go();
    ASSERT_EQ(run.commands.size(), 1u);
    EXPECT_EQ(run.commands[0].line, "call extern.bat");
    EXPECT_EQ(run.commands[0].script, "@Echo off\r\ncls\r\n" + c.program_line + "\r\ncls\r\n");
    EXPECT_FALSE(exists("extern.bat"));
    EXPECT_TRUE(run.exhausted);
}

// The doubled blank in WithArguments must come through unchanged. An empty program still takes its
// line, so that script reads "@Echo off", "cls", an empty line, "cls".
INSTANTIATE_TEST_SUITE_P(Programs, ShellScript,
                         ::testing::Values(ShellCase{"Default", "Command.com", "Command.com"},
                                           ShellCase{"WithArguments", "NC.EXE /fast  c:\\hamradio",
                                                     "NC.EXE /fast  c:\\hamradio"},
                                           ShellCase{"Empty", "", ""}),
                         CaseName());

TEST(DosShell, ScriptRunsOnAWipedScreen) {
    ProgramRun run(config_with(kNoWaiting));
    // One long line without a line end: if the new script only overwrote its beginning, the rest
    // of the x's would remain as a fifth line.
    write_file("extern.bat", std::string(5000, 'x'));
    run.key(kF3);
    run.go();
    const CommandSeen& seen = run.only_command();
    EXPECT_EQ(split_crlf(seen.script).size(), 4u);
    EXPECT_EQ(seen.screen[0][2].attr, make_attribute(15, 1));
    // The loop leaves out row 1, because the title stays above the window, which begins at row 2.
    for (int r = 2; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) EXPECT_EQ(seen.screen[r - 1][c - 1].ch, ' ') << r << "," << c;
    EXPECT_EQ(seen.cursor_row, 4);
    EXPECT_EQ(seen.window_top, 2);
}

TEST(DosShell, ChangesMadeInTheShellShowOnlyAfterTheNextDriverStart) {
    ProgramRun run(config_with(kNoWaiting));
    run.during_command = [&](const std::string& line) {
        // The F5 run later in this test comes through here too; only the shell's command edits the
        // files.
        if (line != "call extern.bat") return;
        DriverSettings changed = default_settings();
        changed.pctnc_com = "3";
        changed.pctnc_irq = "5";
        write_file("velotar.dat", parameter_file_text(changed));
        write_file("velotar.cfg", config_with(kNoWaiting, {{cfg::title_fg, "14"}}));
    };
    run.key(kF3);
    // Late enough that the LED animation before the shell cannot swallow it.
    run.platform.keys.add(kF5, 1'000'000);
    run.go();
    ASSERT_TRUE(run.exhausted);
    ASSERT_EQ(run.commands.size(), 2u);
    // The launch, the return from the shell and the return from the drivers.
    EXPECT_EQ(run.app->startups(), 3);

    // Back from the shell: the menu as before, with the settings in memory.
    const CommandSeen& start = run.commands[1];
    EXPECT_EQ(start.screen[5][26].ch, '1');
    EXPECT_EQ(start.screen[7][26].ch, '4');
    EXPECT_NE(start.script.find("PcTnc COM:1 IRQ:4 "), std::string::npos);

    // After the driver start both files have been read again.
    EXPECT_EQ(cells_text(run.screen(), 6, 27, 27), "3");
    EXPECT_EQ(cells_text(run.screen(), 8, 27, 27), "5");
    EXPECT_EQ(run.screen().at(1, 3).attr, make_attribute(14, 1));
}

TEST(DosShell, RebuildsTheWholeMainScreen) {
    ProgramRun run(config_with(kNoWaiting));
    run.key(kF3);
    run.go();
    ASSERT_TRUE(run.exhausted);
    EXPECT_EQ(run.app->startups(), 2);
    EXPECT_EQ(run.screen().at(1, 3).attr, make_attribute(15, 1));
    // Row 2 lies in the part wiped for the shell, so this corner can be here only if it was drawn
    // again.
    EXPECT_EQ(cells_text(run.screen(), 2, 78, 80), "\xC0\xC4\xC4");
    EXPECT_EQ(cells_text(run.screen(), 23, 27, 38), "F3DOS Shell ");
    EXPECT_EQ(run.screen().window_top(), 2);
}

} // namespace
} // namespace vt::testing
