// F5 and the autostart timer: runpctnc.bat, the dimmed screen while it runs,
// and the fresh start afterwards.

#include "console/run_error.h"
#include "settings/parameter_file.h"
#include "tests/support/case_names.h"
#include "tests/support/crlf.h"
#include "tests/support/keys.h"
#include "tests/support/program_run.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vt::testing {
namespace {

// Runs the program with F5, Shift+F5 or the autostart and compares what the recorded command saw
// with what the restart leaves behind. The two parameterised suites check the script's text, first
// whole scripts and then the two driver lines under unusual parameters. The single tests check the
// screen while the script runs, the files read again afterwards, and a script or interpreter that
// is gone or fails. A command hook stands in for whatever happens during the run, and it acts
// before the program starts afresh.
const std::string kRule(78, '\xC4');

// The terminal mode's banner: the name from column 9, the mode from 43, the
// credit from 67, 80 characters in all.
constexpr std::string_view kBanner =
    "Echo    VELO-TAR v2.2  (Final)            TERMINAL MODE           VELO-TAR devs.";
// Offsets count from 0, so 8, 42 and 66 are columns 9, 43 and 67. A slip in the banner's blanks
// stops the build instead of showing up as a puzzling script difference.
static_assert(kBanner.size() == 80);
static_assert(kBanner.substr(8, 22) == "VELO-TAR v2.2  (Final)");
static_assert(kBanner.substr(42, 13) == "TERMINAL MODE");
static_assert(kBanner.substr(66, 8) == "VELO-TAR");

// The verbose form also turns the ini file off and shortens the buffers, so one case covers
// several changes: the -F switch goes, and "100 " followed by the separating blank gives "-BU100
// -C0B" with two blanks.
DriverSettings terminal_mode(bool verbose) {
    DriverSettings s = default_settings();
    s.terminal_mode = "YES";
    if (verbose) {
        s.tfpcx_ini = "NO\xff";
        s.tfpcx_buffers = "100 ";
    }
    return s;
}

// F5 writes the quiet script, Shift+F5 the verbose one; each in its plain
// form and in terminal mode.
struct ScriptCase {
    const char* name;
    std::string key;
    DriverSettings settings;
    // Without line ends, which join_crlf adds. The closing "" is a line of its own and counts, so
    // the plain F5 script has six lines.
    std::vector<std::string> lines;
};
// GoogleTest finds this by the argument's type and prints the name in a failure instead of the
// struct's raw bytes.
void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

// Has to stay below kRule: objects in one file are initialised in the order they are defined, and
// this table copies kRule's text while it is built.
const ScriptCase kScriptCases[] = {
    {"F5, the worked example",
     kF5,
     default_settings(),
     {"@Echo off", "Tfpcx -PCOM2 -B1200 -BU800 -C0B -Ftfpcx.ini >Nul",
      "PcTnc COM:1 IRQ:4 BAUD:38400 >Nul", "Tfpcx -u >Nul", "Echo.", ""}},
    {"F5 in terminal mode, ten lines with the banner",
     kF5,
     terminal_mode(false),
     {"@Echo off", "Tfpcx -PCOM2 -B1200 -BU800 -C0B -Ftfpcx.ini >Nul", "Echo " + kRule,
      std::string(kBanner), "Echo " + kRule, "Echo.", "PcTnc COM:1 IRQ:4 BAUD:38400 Term",
      "Tfpcx -u >Nul", "Echo.", ""}},
    {"Shift F5, nine lines without Nul",
     kShiftF5,
     default_settings(),
     {"@Echo off", "Echo.", "Tfpcx -PCOM2 -B1200 -BU800 -C0B -Ftfpcx.ini ",
      "PcTnc COM:1 IRQ:4 BAUD:38400 ", "Tfpcx -u", "Echo.", "Echo.", "Pause", ""}},
    {"Shift F5 in terminal mode, clearing first and ending the PcTnc line with Term",
     kShiftF5,
     terminal_mode(true),
     {"@Echo off", "Cls", "Echo.", "Tfpcx -PCOM2 -B1200 -BU100  -C0B ",
      "PcTnc COM:1 IRQ:4 BAUD:38400 Term ", "Tfpcx -u", "Echo.", "Echo.", "Pause", ""}},
};

class DriverScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(DriverScript, IsWrittenByteForByteRunOnceAndRemovedBeforeAFreshStart) {
    const ScriptCase& c = GetParam();
    ProgramRun run(config_with(kNoWaiting), c.settings);
    run.key(c.key);
    run.go();
    // An assertion that stops the test, since the lines below index the first command.
    ASSERT_EQ(run.commands.size(), 1u);
    EXPECT_EQ(run.commands[0].line, "runpctnc.bat");
    EXPECT_EQ(run.commands[0].script, join_crlf(c.lines));
    EXPECT_FALSE(exists("runpctnc.bat"));
    EXPECT_TRUE(run.exhausted);
    EXPECT_EQ(run.app->startups(), 2);
}

INSTANTIATE_TEST_SUITE_P(Scripts, DriverScript, ::testing::ValuesIn(kScriptCases), CaseName());

struct LineCase {
    const char* name;
    DriverSettings settings;
    // Belongs to the configuration, not to the driver parameters; it comes out as the letter after
    // -C0, so "E" gives -C0E.
    std::string sr_flag;
    std::string tfpcx_line;
    std::string pctnc_line;
};
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class DriverLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(DriverLines, ParametersGoInAsHeld) {
    const LineCase& c = GetParam();
    ProgramRun run(config_with(kNoWaiting, {{cfg::sr_flag_color, c.sr_flag}}), c.settings);
    run.key(kF5);
    run.go();
    ASSERT_EQ(run.commands.size(), 1u);
    const auto lines = split_crlf(run.commands[0].script);
    // Also guards the indexes below: in terminal mode the script has ten lines, and the one at
    // index 2 is the rule, not the PcTnc line.
    ASSERT_EQ(lines.size(), 6u) << "only YES is yes";
    EXPECT_EQ(lines[1], c.tfpcx_line);
    EXPECT_EQ(lines[2], c.pctnc_line);
}

// Takes a plain function pointer, so the lambdas passed in cannot capture. Each call changes its
// own copy of the defaults, and no case affects another.
DriverSettings with(void (*change)(DriverSettings&)) {
    DriverSettings s = default_settings();
    change(s);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriverLines,
    ::testing::Values(
        LineCase{"IniOff", with([](DriverSettings& s) { s.tfpcx_ini = "NO\xff"; }), "B",
                 "Tfpcx -PCOM2 -B1200 -BU800 -C0B >Nul", "PcTnc COM:1 IRQ:4 BAUD:38400 >Nul"},
        LineCase{"LowerCaseYesIsNo", with([](DriverSettings& s) {
                     // The comparison is exact: "yes" drops the -F switch, and the PcTnc line ends
                     // in >Nul instead of Term.
                     s.tfpcx_ini = "yes";
                     s.terminal_mode = "yes";
                 }),
                 "E", "Tfpcx -PCOM2 -B1200 -BU800 -C0E >Nul", "PcTnc COM:1 IRQ:4 BAUD:38400 >Nul"},
        LineCase{"YesWithBlankIsNo", with([](DriverSettings& s) {
                     // Values are not trimmed before the comparison, so the blank alone turns YES
                     // into no.
                     s.tfpcx_ini = "YES ";
                     s.terminal_mode = "YES ";
                 }),
                 "B", "Tfpcx -PCOM2 -B1200 -BU800 -C0B >Nul", "PcTnc COM:1 IRQ:4 BAUD:38400 >Nul"},
        LineCase{"TrailingBlanksKept", with([](DriverSettings& s) {
                     // Two blanks held plus the separator make three before -BU. In the same way
                     // "38400 " leaves two before >Nul.
                     s.tfpcx_baud = "1200  ";
                     s.tfpcx_buffers = "100 ";
                     s.pctnc_baud = "38400 ";
                     s.terminal_mode = "NO";
                 }),
                 "B", "Tfpcx -PCOM2 -B1200   -BU100  -C0B -Ftfpcx.ini >Nul",
                 "PcTnc COM:1 IRQ:4 BAUD:38400  >Nul"},
        LineCase{"ChannelsTakeNoPart", with([](DriverSettings& s) { s.tfpcx_channels = "4 "; }),
                 "B", "Tfpcx -PCOM2 -B1200 -BU800 -C0B -Ftfpcx.ini >Nul",
                 "PcTnc COM:1 IRQ:4 BAUD:38400 >Nul"},
        LineCase{"OtherPorts", with([](DriverSettings& s) {
                     s.tfpcx_com = "4";
                     s.pctnc_com = "3";
                     s.pctnc_irq = "5";
                 }),
                 "F", "Tfpcx -PCOM4 -B1200 -BU800 -C0F -Ftfpcx.ini >Nul",
                 "PcTnc COM:3 IRQ:5 BAUD:38400 >Nul"}),
    CaseName());

TEST(DriverStart, ReplacesALongerLeftoverScript) {
    ProgramRun run(config_with(kNoWaiting));
    std::string leftover;
    // Far longer than the new script, so that if the file were not cut short, old lines would
    // follow the new ones and be run as well.
    for (int i = 0; i < 200; ++i) leftover += "Echo left over from an interrupted start\r\n";
    write_file("runpctnc.bat", leftover);
    run.key(kF5);
    run.go();
    ASSERT_EQ(run.commands.size(), 1u);
    EXPECT_EQ(split_crlf(run.commands[0].script).size(), 6u);
    EXPECT_EQ(run.commands[0].script.find("left over"), std::string::npos);
}

TEST(DriverStart, ScreenWhileTheScriptRunsIsDimmedWithTheNotice) {
    ProgramRun run(config_with(kNoWaiting));
    run.key(kF5);
    run.go();
    const CommandSeen& seen = run.only_command();
    // Takes rows and columns from 1, as on the screen; the recorded cells count from 0.
    const auto cell = [&](int r, int c) { return seen.screen[r - 1][c - 1]; };

    // Title text light grey (7 on 8 shows on black), side marks and corner dark grey.
    EXPECT_EQ(cell(1, 3).ch, 'V');
    EXPECT_EQ(cell(1, 3).attr, make_attribute(7, 0));
    EXPECT_EQ(cell(1, 1).attr, make_attribute(8, 0));
    EXPECT_EQ(cell(1, 78).attr, make_attribute(8, 0));
    EXPECT_EQ(cell(2, 79).attr, make_attribute(8, 0));
    // Labels dark grey, frames as configured, values white as last drawn.
    EXPECT_EQ(cell(6, 5).ch, 'C');
    EXPECT_EQ(cell(6, 5).attr, make_attribute(8, 0));
    EXPECT_EQ(cell(6, 43).attr, make_attribute(8, 0));
    EXPECT_EQ(cell(6, 3).attr, make_attribute(7, 0));
    EXPECT_EQ(cell(4, 12).attr, make_attribute(0, 7));
    EXPECT_EQ(cell(10, 27).ch, '3');
    EXPECT_EQ(cell(10, 27).attr, make_attribute(15, 0));
    EXPECT_EQ(cell(14, 68).ch, 'S');
    EXPECT_EQ(cell(14, 68).attr, make_attribute(15, 0));

    // The notice over the key bar.
    std::string row19, row22;
    // 31 columns, exactly the length of the text expected below, with its blank at either end.
    for (int c = 24; c <= 54; ++c) row19.push_back(static_cast<char>(cell(19, c).ch));
    for (int c = 32; c <= 45; ++c) row22.push_back(static_cast<char>(cell(22, c).ch));
    EXPECT_EQ(row19, " \xF0=\xF0  PCTNC is nu actief!  \xF0=\xF0 ");
    EXPECT_EQ(row22, " ALT-X to exit");
    EXPECT_EQ(cell(19, 25).attr, make_attribute(7, 0));
    // Columns 30 and 48 hold the first and last letters of the message, the P and the exclamation
    // mark. The marks on either side keep the grey checked at column 25.
    EXPECT_EQ(cell(19, 30).attr, make_attribute(11, 0));
    EXPECT_EQ(cell(19, 48).attr, make_attribute(11, 0));
    EXPECT_EQ(cell(22, 33).attr, make_attribute(7, 0));
    EXPECT_EQ(cell(23, 1).ch, 0xDB);
    EXPECT_EQ(cell(23, 1).attr, make_attribute(0, 0));
    for (int c = 2; c <= 79; ++c) {
        EXPECT_EQ(cell(23, c).ch, ' ') << c;
        EXPECT_EQ(cell(23, c).attr, make_attribute(7, 0)) << c;
    }
    // The cursor hides on the black block.
    EXPECT_EQ(seen.cursor_row, 23);
    EXPECT_EQ(seen.cursor_col, 1);
    EXPECT_EQ(seen.window_top, 2);
}

TEST(DriverStart, TerminalModeWipesAndDrawsTheRuleOnRowNine) {
    DriverSettings s = default_settings();
    s.terminal_mode = "YES";
    ProgramRun run(config_with(kNoWaiting), s);
    run.key(kF5);
    run.go();
    const CommandSeen& seen = run.only_command();
    EXPECT_EQ(seen.screen[0][2].ch, 'V');
    EXPECT_EQ(seen.screen[0][2].attr, make_attribute(7, 0));
    for (int r = 2; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            const Cell cell = seen.screen[r - 1][c - 1];
            // As wide as kRule: columns 79 and 80 stay blank.
            const bool rule = r == 9 && c <= 78;
            EXPECT_EQ(cell.ch, rule ? 0xC4 : ' ') << r << "," << c;
            if (rule) {
                // Colour is checked on the rule only; a blank cell may have any.
                EXPECT_EQ(cell.attr, make_attribute(7, 0));
            }
        }
    }
    EXPECT_EQ(seen.cursor_row, 1);
    EXPECT_EQ(seen.cursor_col, 1);
    // The window covers the whole screen here, unlike the plain start, where it begins at row 2.
    // The title in row 1 is still there.
    EXPECT_EQ(seen.window_top, 1);
    EXPECT_EQ(seen.window_bottom, 25);
}

TEST(DriverStart, RestartsWithConfiguredColoursAndReReadParameters) {
    ProgramRun run(config_with(kNoWaiting));
    // Both files change while the command runs, so 19200 and colour 14 can appear only if the
    // restart reads them again.
    run.during_command = [](const std::string&) {
        DriverSettings changed = default_settings();
        changed.pctnc_baud = "19200 ";
        write_file("velotar.dat", parameter_file_text(changed));
        write_file("velotar.cfg", config_with(kNoWaiting, {{cfg::label_color, "14"}}));
    };
    run.key(kF5);
    run.go();
    ASSERT_TRUE(run.exhausted);
    const ScreenModel& s = run.screen();
    // Back from the dimmed 7 on 0 that the title had during the run.
    EXPECT_EQ(s.at(1, 3).attr, make_attribute(15, 1));
    EXPECT_EQ(s.at(1, 1).attr, make_attribute(1, 0));
    EXPECT_EQ(s.at(6, 5).attr, make_attribute(14, 0));
    EXPECT_EQ(cells_text(s, 10, 27, 32), "19200 ");
    // The notice is gone: the key bar is back on row 23 and row 19 is clear.
    EXPECT_EQ(cells_text(s, 23, 1, 12), "F1Set PCTNC ");
    EXPECT_EQ(row_text(s, 19), std::string(80, ' '));
    // Dimming must not leave its grey 7 behind as the configured title colour.
    EXPECT_EQ(run.app->config().title_fg, 15);
}

TEST(DriverStart, AutostartTimerStartsTheDriversWithoutAKey) {
    ProgramRun run(config_with(kNoWaiting, {{cfg::autostart_seconds, "2"}}));
    run.during_command = [](const std::string&) {
        // Switch the autostart off for the restart, so the scenario ends.
        write_file("velotar.cfg", config_with(kNoWaiting));
    };
    run.go();
    ASSERT_EQ(run.commands.size(), 1u);
    EXPECT_EQ(run.commands[0].line, "runpctnc.bat");
    EXPECT_EQ(split_crlf(run.commands[0].script).size(), 6u);
    // Row 19, column 30: the P of the notice, so the autostart dims the screen and shows the
    // message as F5 does.
    EXPECT_EQ(run.commands[0].screen[18][29].ch, 'P');
    EXPECT_EQ(run.platform.leds.values, std::vector<int>{}) << "no LED animation before it";
    // The clock counts microseconds, so this is the configured 2 s.
    EXPECT_GE(run.platform.clock.now(), 2'000'000);
    EXPECT_EQ(run.app->startups(), 2);
}

TEST(DriverStart, ScriptGoneAfterTheRunIsNoFailure) {
    ProgramRun run(config_with(kNoWaiting));
    // The command line here is just the script's name, without the "call " that F3 puts before its
    // own, so it serves as the path to delete.
    run.during_command = [](const std::string& line) { std::remove(line.c_str()); };
    run.key(kF5);
    run.go();
    EXPECT_TRUE(run.exhausted);
    EXPECT_EQ(run.app->startups(), 2);
    EXPECT_EQ(cells_text(run.screen(), 23, 1, 12), "F1Set PCTNC ");
}

TEST(DriverStart, InterpreterThatCannotStartEndsOnTheErrorScreenAndLeavesTheScript) {
    ProgramRun run(config_with(kNoWaiting));
    // Unlike a command that ran and returned a status, this exception ends the program: no restart
    // follows, and the script is not deleted on the way out.
    run.during_command = [](const std::string&) { throw RunError(error_code::out_of_memory); };
    run.key(kF5);
    run.go();
    // False because the program ended by itself instead of waiting for another key.
    EXPECT_FALSE(run.exhausted);
    EXPECT_EQ(row_text(run.screen(), 5).substr(0, 18), "Unknown error:  7 ");
    EXPECT_TRUE(exists("runpctnc.bat"));
}

} // namespace
} // namespace vt::testing
