// The main loop's keys, the autostart timer and the quit paths.

#include "screens/main_screen.h"
#include "screens/status_panels.h"
#include "tests/support/case_names.h"
#include "tests/support/keys.h"
#include "tests/support/program_run.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vt::testing {
namespace {

// What the LEDs are set to in one full animation: 14 lit steps in the order 32, 64, 16, then 0 to
// put them out. The 0 stands where the fifth round's 16 would be.
const std::vector<int> kFiveRounds = {32, 64, 16, 32, 64, 16, 32, 64, 16, 32, 64, 16, 32, 64, 0};

// Row 1 keeps the title bar while the 24 rows below it are blanked. The cursor, colours and window
// are checked as well, because they are what the program leaves behind on the screen.
TEST(MainLoop, F10WipesAndEndsWithTitleBarLeft) {
    ProgramRun run;
    write_file("velotar.cfg", config_with(kNoWaiting));
    run.platform.keys.add(kF10);
    run.go();
    ASSERT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.platform.leds.values, kFiveRounds);
    const ScreenModel& s = run.screen();
    EXPECT_EQ(s.at(1, 2).ch, ' ');
    EXPECT_EQ(s.at(1, 3).ch, 'V');
    for (int r = 2; r <= 25; ++r) EXPECT_EQ(row_text(s, r), std::string(80, ' ')) << r;
    EXPECT_EQ(s.row(), 4);
    EXPECT_EQ(s.col(), 1);
    EXPECT_EQ(s.fg(), 7);
    EXPECT_EQ(s.bg(), 0);
    // The window still begins below the title bar, on row 2.
    EXPECT_EQ(s.window_top(), 2);
    EXPECT_EQ(run.app->console().keyboard_flags(), 0);
}

TEST(MainLoop, WhatKilledSavesLeftIsRemovedOnceTheMenuWaits) {
    ProgramRun run(config_with(kNoWaiting), default_settings());
    // Named like the parameter file with six more characters, as an unfinished save would be.
    write_file("velotar.dat.AbC123", "left by a killed save");
    run.platform.keys.add(kF10, 1'000'000); // the menu waits for it
    run.go();
    ASSERT_EQ(run.exit_code, 0);
    // The full list of entries, so this also fails if clearing up took one of the two real files
    // or left another one.
    EXPECT_EQ(run.dir.entries(), (std::vector<std::string>{"velotar.cfg", "velotar.dat"}));
}

TEST(MainLoop, F10EndsInSecondsWhateverTheDelayCounts) {
    ProgramRun run;
    write_file("velotar.cfg",
               config_with(kNoWaiting, {{cfg::led_delay, "1e30"}, {cfg::scroll_delay, "1e30"}}));
    run.platform.keys.add(kF10);
    run.go();
    ASSERT_EQ(run.exit_code, 0);
    // 14 LED steps of at most 250 ms, 24 wipe steps of at most 100 ms.
    EXPECT_EQ(run.platform.clock.now(), 14 * 250'000 + 24 * 100'000);
}

// The escape line is the raw text put into the configuration, so blanks and letter case reach the
// program as written.
struct KeyCase {
    const char* name;
    std::string key;
    std::string escape_line;
    bool quits;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class QuitKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(QuitKeys, EndTheProgramOrAreIgnoredAsTheKeywordSays) {
    const KeyCase& k = GetParam();
    ProgramRun run;
    write_file("velotar.cfg", config_with(kNoWaiting, {{cfg::escape_keyword, k.escape_line}}));
    run.platform.keys.add(k.key);
    run.go();
    // Both checks are needed. A fatal error on a key that should be ignored also gives a nonzero
    // exit code, and only the second check, which wants the program still waiting for keys, would
    // notice it.
    EXPECT_EQ(run.exit_code == 0, k.quits);
    EXPECT_EQ(run.exhausted, !k.quits);
}

// The keyword counts with blanks around it, but not in lower case or with more text after it. F10
// and its twin need no keyword, and with the keyword set other keys are still ignored.
INSTANTIATE_TEST_SUITE_P(
    Keys, QuitKeys,
    ::testing::Values(KeyCase{"F10", kF10, "", true}, KeyCase{"CtrlF7ActsAsF10", kCtrlF7, "", true},
                      KeyCase{"EscapeWithoutKeyword", kEscape, "", false},
                      KeyCase{"EscapeWithKeyword", kEscape, "ESC", true},
                      KeyCase{"EscapeWithKeywordBetweenBlanks", kEscape, "  ESC  ", true},
                      KeyCase{"EscapeWithLowerCaseKeyword", kEscape, "esc", false},
                      KeyCase{"EscapeWithKeywordAndMore", kEscape, "ESC x", false},
                      KeyCase{"LetterIgnored", "q", "ESC", false},
                      KeyCase{"EnterIgnored", "\r", "ESC", false}),
    CaseName());

struct ActionCase {
    const char* name;
    std::vector<std::string> keys; // the action's key, then what the action reads
};
void PrintTo(const ActionCase& c, std::ostream* os) {
    *os << c.name;
}

class ActionKeys : public ::testing::TestWithParam<ActionCase> {};

// Every action plays the LED animation and has the autostart timer off while
// it runs: seen when its command runs, when it reads its last key, when it
// waits for a key, or at its end.
TEST_P(ActionKeys, PlayTheAnimationAndSwitchTheTimerOff) {
    ProgramRun run(config_with(kNoPauses, {{cfg::escape_keyword, "ESC"}})); // autostart after 15 s
    for (const std::string& key : GetParam().keys) run.key(key);
    // Empty means that the run did not come to that point, which is different from having found
    // the timer off.
    std::optional<bool> timer_on_in_command;
    std::optional<bool> timer_on_at_last_key;
    std::size_t keys_read = 0;
    run.keys.on_key = [&](const std::string&) {
        // The first key is the one that chooses the action, read by the menu with the timer still
        // on, so it must not be recorded. An action with one key therefore leaves this empty.
        if (++keys_read == GetParam().keys.size() && keys_read > 1)
            timer_on_at_last_key = run.app->console().interval_timer_is_on();
    };
    run.during_command = [&](const std::string&) {
        timer_on_in_command = run.app->console().interval_timer_is_on();
        throw StopScenario{};
    };
    run.go();
    // The animation ran first (the greetings' Escape cuts it short).
    ASSERT_FALSE(run.platform.leds.values.empty());
    // Only the first step is compared, since the animation may be cut short.
    EXPECT_EQ(run.platform.leds.values.front(), kFiveRounds.front());
    // The observations are tried in a fixed order and the first one that was made decides. An
    // editor gets no further key and runs no command, so it is judged by the timer's state when
    // the keys run out.
    if (timer_on_in_command) {
        EXPECT_FALSE(*timer_on_in_command);
    } else if (timer_on_at_last_key) {
        EXPECT_FALSE(*timer_on_at_last_key);
    } else if (run.exhausted) {
        EXPECT_FALSE(run.app->console().interval_timer_is_on());
    } else {
        EXPECT_EQ(run.exit_code, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ActionKeys,
    ::testing::Values(ActionCase{"F1 edits PCTNC", {kF1}}, ActionCase{"F2 edits TFPCX", {kF2}},
                      ActionCase{"F3 opens the shell", {kF3}},
                      ActionCase{"F5 starts the drivers", {kF5}},
                      ActionCase{"Shift F5 starts them verbosely", {kShiftF5}},
                      ActionCase{"F8 shows the greetings until Escape", {kF8, kEscape, kEscape}},
                      ActionCase{"F10 quits", {kF10}},
                      ActionCase{"Escape quits with ESC", {kEscape}}),
    CaseName());

TEST(MainLoop, AKeyNoRowTakesLeavesTheMenuAsARedrawWouldWithoutDrawingIt) {
    ProgramRun run(config_with(kNoWaiting));
    run.key("x");
    Frame at_key{};
    const DriverSettings stored = run.app->settings();
    run.keys.on_key = [&](const std::string&) {
        // The picture is kept before the setting is changed, so any later drawing of the values
        // would differ from it.
        at_key = run.screen().cells();
        // A redraw after the key would show this.
        run.app->settings().pctnc_baud = "     1";
    };
    run.go();
    ASSERT_TRUE(run.exhausted);
    EXPECT_EQ(run.screen().cells(), at_key) << "the panels were drawn again";
    // As the redraw leaves it: the same cells, the cursor on row 15 in
    // column 1, the same colours.
    run.app->settings() = stored;
    // This has to be a copy. The drawing calls below change the run's own screen, to which the
    // later name is only a reference, and a reference here would compare that screen with itself.
    const ScreenModel left = run.screen();
    Console& console = run.app->console();
    draw_key_bar(console, run.app->config());
    draw_pctnc_panel(console, run.app->config());
    draw_pctnc_values(console, stored);
    draw_tfpcx_panel(console, run.app->config());
    draw_tfpcx_values(console, stored);
    const ScreenModel& redrawn = run.screen();
    EXPECT_EQ(left.cells(), redrawn.cells());
    // The fixed numbers matter beside the comparison: if both cursors moved to the same wrong
    // place, comparing them with each other would not show it.
    EXPECT_EQ(left.row(), 15);
    EXPECT_EQ(left.col(), 1);
    EXPECT_EQ(redrawn.row(), 15);
    EXPECT_EQ(redrawn.col(), 1);
    EXPECT_EQ(left.fg(), redrawn.fg());
    EXPECT_EQ(left.bg(), redrawn.bg());
}

TEST(MainLoop, ACommandAfterAKeyNoRowTakesStartsWhereItWouldHaveWithoutThatKey) {
    std::vector<CommandSeen> seen;
    // The first script is the measure, F5 alone; the second has a key before it that the menu
    // ignores.
    for (const std::vector<std::string>& keys :
         {std::vector<std::string>{kF5}, std::vector<std::string>{"x", kF5}}) {
        ProgramRun run(config_with(kNoWaiting));
        for (const std::string& key : keys) run.key(key);
        run.during_command = [](const std::string&) { throw StopScenario{}; };
        run.go();
        ASSERT_TRUE(run.stopped);
        // Keeps the cursor and the screen as the first command found them, so they outlive the
        // run, which ends with this pass of the loop.
        seen.push_back(run.commands.front());
    }
    EXPECT_EQ(seen[1].cursor_row, seen[0].cursor_row);
    EXPECT_EQ(seen[1].cursor_col, seen[0].cursor_col);
    EXPECT_EQ(seen[1].screen, seen[0].screen);
}

TEST(MainLoop, EscapeQuitSwitchesTimerOffBeforeTheAnimation) {
    ProgramRun run;
    // Escape comes at 0.9 s and the animation lasts 0.7 s, to 1.6 s. A timer left on would fire at
    // 1.0 s, start the drivers and cut the LED sequence short.
    write_file("velotar.cfg", config_with(kAsShipped, {{cfg::autostart_seconds, "1"},
                                                       {cfg::led_delay, "100"},
                                                       {cfg::scroll_delay, "0"},
                                                       {cfg::escape_keyword, "ESC"}}));
    // The animation takes 14 x 50 ms; the timer (1 s) would fire inside it
    // if it were still on.
    run.platform.keys.add(kEscape, 900'000);
    run.go();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.platform.commands.lines.empty());
    EXPECT_EQ(run.platform.leds.values, kFiveRounds);
}

TEST(Autostart, FiresAfterThePeriodAndRestartsAfterEachRebuild) {
    ProgramRun run;
    write_file("velotar.cfg", config_with(kNoWaiting, {{cfg::autostart_seconds, "15"}}));
    std::vector<Micros> fired;
    // The first two commands return normally, so the program rebuilds its menu and counts again;
    // the third ends the run.
    run.during_command = [&](const std::string&) {
        fired.push_back(run.platform.clock.now());
        if (fired.size() == 3) throw StopScenario{};
    };
    run.go();
    ASSERT_TRUE(run.stopped);
    ASSERT_EQ(fired.size(), 3u);
    // With the waits configured away, the clock moves only while the menu waits, so the times are
    // exact multiples of the period.
    EXPECT_EQ(fired[0], 15'000'000);
    EXPECT_EQ(fired[1], 30'000'000);
    EXPECT_EQ(fired[2], 45'000'000);
    EXPECT_EQ(run.platform.commands.lines[0], "runpctnc.bat");
}

TEST(Autostart, RoundsHalvesToEven) {
    // 15.5 and 16.5 both give 16: a half goes to the even neighbour, where rounding halves up
    // would make 17 of the second. 86400 is the largest period accepted.
    for (const auto& [text, expected] : std::vector<std::pair<std::string, Micros>>{
             {"15.5", 16}, {"16.5", 16}, {"86400", 86400}}) {
        ProgramRun run;
        write_file("velotar.cfg", config_with(kNoWaiting, {{cfg::autostart_seconds, text}}));
        run.during_command = [&](const std::string&) {
            EXPECT_EQ(run.platform.clock.now(), expected * 1'000'000) << text;
            throw StopScenario{};
        };
        run.go();
        EXPECT_TRUE(run.stopped) << text;
    }
}

TEST(Autostart, CountdownRestartsAfterGreetings) {
    ProgramRun run;
    write_file("velotar.cfg", config_with(kNoWaiting, {{cfg::autostart_seconds, "10"}}));
    run.platform.keys.add(kF8, 8'000'000); // F8 at 8 s
    run.platform.keys.then(kEscape, 0);    // only shortens the animation before the screen
    run.platform.keys.then(kEscape, 0);    // leaves the greetings screen
    run.during_command = [&](const std::string&) {
        // 8 s until F8 plus a whole new period of 10 s. A countdown that had merely gone on would
        // have fired at 10 s.
        EXPECT_EQ(run.platform.clock.now(), 18'000'000);
        throw StopScenario{};
    };
    run.go();
    // Needed because the time is checked inside the command: if no command ran, that check would
    // not run either.
    EXPECT_TRUE(run.stopped);
}

TEST(Autostart, FiringInsideTheAnimationLosesTheKeyAndKeepsTheLastLedLit) {
    ProgramRun run;
    // 1 s period, 50 ms per LED step: F1 at 0.5 s is still animating at 1 s.
    write_file("velotar.cfg", config_with(kAsShipped, {{cfg::autostart_seconds, "1"},
                                                       {cfg::led_delay, "100"},
                                                       {cfg::scroll_delay, "0"}}));
    // The animation would last until 1.2 s, so the timer, due at 1.0 s, fires with some of its
    // steps still to come.
    run.platform.keys.add(kF1, 500'000);
    int flags_at_start = -1;
    run.during_command = [&](const std::string&) {
        flags_at_start = run.app->console().keyboard_flags();
        throw StopScenario{};
    };
    run.go();
    ASSERT_TRUE(run.stopped);
    // The starting value -1 would pass this too; the assertion above, that a command stopped the
    // run, rules that out.
    EXPECT_NE(flags_at_start, 0);
    EXPECT_EQ(run.platform.leds.values.back(), flags_at_start);
    // Fewer values than a full animation, and the last one not 0: it was broken off without
    // putting the LEDs out.
    EXPECT_LT(run.platform.leds.values.size(), kFiveRounds.size());
    // The editor never opened: its help bar is not on row 23.
    EXPECT_NE(cells_text(run.screen(), 23, 1, 7), "UP/DOWN");
}

TEST(Autostart, ZeroArmsNothing) {
    ProgramRun run;
    write_file("velotar.cfg", config_with(kNoWaiting, {{cfg::autostart_seconds, "0"}}));
    // With no key scripted and no timer armed, nothing can end the wait, which the headless
    // keyboard reports as a script that has run out.
    run.go();
    EXPECT_TRUE(run.exhausted); // waited for a key for ever
    EXPECT_FALSE(run.app->console().interval_timer_is_on());
}

TEST(Start, RemovesWhatASaveKilledHalfwayLeft) {
    // No parameter file is given here, so the program writes the default one itself, and the
    // leftover must be gone all the same.
    ProgramRun run;
    write_file("velotar.cfg", config_with(kNoWaiting));
    write_file("velotar.dat.Xy12Z9", "a save that never finished");
    run.go();
    EXPECT_TRUE(run.exhausted);
    EXPECT_EQ((std::vector<std::string>{"velotar.cfg", "velotar.dat"}), run.dir.entries());
}

TEST(Trampoline, AThousandRestartsKeepTheCallDepth) {
    ProgramRun run;
    write_file("velotar.cfg", config_with(kNoWaiting, {{cfg::autostart_seconds, "1"}}));
    std::vector<std::uintptr_t> depth;
    run.during_command = [&](const std::string&) {
        // The address of a local variable serves as a measure of stack depth. If each restart were
        // called from inside the one before, the address would move with every pass.
        int marker = 0;
        depth.push_back(reinterpret_cast<std::uintptr_t>(&marker));
        if (depth.size() == 1000) throw StopScenario{};
    };
    run.go();
    ASSERT_EQ(depth.size(), 1000u);
    EXPECT_EQ(depth.front(), depth.back());
    // Guards the comparison above: equal depths mean something only if the program really started
    // anew for each command.
    EXPECT_GE(run.app->startups(), 1000);
}

} // namespace
} // namespace vt::testing
