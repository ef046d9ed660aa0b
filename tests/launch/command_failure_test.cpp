// A batch file whose run ends with the interpreter's finding that one of its
// programs could not be run (status 127 or 126), or an interpreter that could
// not be started at all: the notice on row 25 over the command's screen, and
// the key that takes it away and does nothing else.

#include "console/command_status.h"
#include "tests/support/case_names.h"
#include "tests/support/keys.h"
#include "tests/support/program_run.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vt::testing {
namespace {

// Long after the action, so that the LED animation before it cannot take the
// key, and long enough for the autostart to have fired had it been on.
constexpr Micros kKeyAt = 60'000'000;

struct FailureCase {
    std::string name;
    std::vector<std::string> keys; // before the key at kKeyAt; none: the autostart
    int status;
    std::string notice; // "" for none
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<FailureCase>& failure_cases() {
    static const std::vector<FailureCase> cases = {
        {"F5 with a program not found",
         {kF5},
         127,
         "runpctnc.bat: a program was not found - press a key"},
        {"Shift F5 with a program that could not be started",
         {kShiftF5},
         126,
         "runpctnc.bat: a program could not be started - press a key"},
        {"the autostart with a program not found",
         {},
         127,
         "runpctnc.bat: a program was not found - press a key"},
        {"F3 with a program not found",
         {kF3},
         127,
         "extern.bat: a program was not found - press a key"},
        {"F3 with a program that could not be started",
         {kF3},
         126,
         "extern.bat: a program could not be started - press a key"},
        {"F5 ending with 1", {kF5}, 1, ""},
        {"F5 ending with 125", {kF5}, 125, ""},
        {"F5 ending with a signal", {kF5}, 128 + 9, ""},
        {"F3 ending with 0", {kF3}, 0, ""},
    };
    return cases;
}

class AProgramNotRun : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AProgramNotRun, ShowsOnRow25UntilAKeyThatDoesNothingElse) {
    const FailureCase& c = GetParam();
    // The autostart after 2 s, where a case starts by it; the restart after
    // the command has it off, so that the run ends waiting for keys.
    ProgramRun run(config_with(kNoWaiting, {{cfg::autostart_seconds, c.keys.empty() ? "2" : "0"}}));
    run.platform.commands.on_run =
        [&, record = run.platform.commands.on_run](const std::string& line, ScreenModel& model) {
            record(line, model);
            write_file("velotar.cfg", config_with(kNoWaiting));
            model.set_cursor(10, 1);
            model.print("the command's own output");
            run.platform.commands.exit_status = c.status;
        };
    for (const std::string& key : c.keys) run.key(key);
    // F10: quits, unless the notice takes it.
    run.platform.keys.add(kF10, kKeyAt);
    std::optional<Frame> at_key;
    std::pair<int, int> cursor_at_key;
    bool script_there = false;
    run.keys.on_key = [&](const std::string& key) {
        if (key != kF10) return;
        at_key = run.screen().cells();
        cursor_at_key = {run.screen().row(), run.screen().col()};
        script_there = exists("runpctnc.bat") || exists("extern.bat");
    };
    run.go();

    ASSERT_EQ(run.commands.size(), 1u);
    ASSERT_TRUE(at_key);
    const ScreenModel& now = run.screen();
    if (c.notice.empty()) {
        EXPECT_EQ(run.exit_code, 0) << "F10 quit";
        return;
    }
    // Read while the notice stood: the command's screen, row 25 replaced in
    // the key bar's colours (0 on 3 as shipped), the script not yet deleted.
    std::string row;
    for (const Cell& cell : (*at_key)[24]) row.push_back(static_cast<char>(cell.ch));
    EXPECT_EQ(row, c.notice + std::string(80 - c.notice.size(), ' '));
    for (const Cell& cell : (*at_key)[24]) EXPECT_EQ(cell.attr, make_attribute(0, 3));
    // The cursor waits where the notice's text ends.
    EXPECT_EQ(cursor_at_key, std::make_pair(25, static_cast<int>(c.notice.size()) + 1));
    std::string output;
    for (int col = 0; col < 24; ++col) output.push_back(static_cast<char>((*at_key)[9][col].ch));
    EXPECT_EQ(output, "the command's own output");
    EXPECT_TRUE(script_there);
    // The key was taken by the notice: the program went on to the menu and
    // waits there, the script deleted, no second start meanwhile.
    EXPECT_TRUE(run.exhausted);
    EXPECT_EQ(run.app->startups(), 2);
    EXPECT_EQ(cells_text(now, 23, 1, 12), "F1Set PCTNC ");
    EXPECT_FALSE(exists("runpctnc.bat") || exists("extern.bat"));
}

INSTANTIATE_TEST_SUITE_P(Statuses, AProgramNotRun, ::testing::ValuesIn(failure_cases()),
                         CaseName());

struct InterpreterCase {
    std::string name;
    std::string key; // the action
    std::string program;
    CommandFailure why;
    std::string notice; // code page 437
};

void PrintTo(const InterpreterCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<InterpreterCase>& interpreter_cases() {
    static const std::vector<InterpreterCase> cases = {
        {"F5 with an interpreter not found", kF5, "/opt/dos/command.com",
         CommandFailure::program_not_found,
         "/opt/dos/command.com: the interpreter was not found - press a key"},
        {"F3 with one that cannot be started", kF3, "/srv/station",
         CommandFailure::program_not_startable,
         "/srv/station: the interpreter could not be started - press a key"},
        {"Shift F5 with a name too long for the row", kShiftF5,
         "/" + std::string(40, 'd') + "/libexec/velotar/velotar-cmd",
         CommandFailure::program_not_startable,
         "...exec/velotar/velotar-cmd: the interpreter could not be started - press a key"},
        {"a name in UTF-8 with a control code", kF5, "/home/j\xc3\xb6rg/\x1b\xe2\x82\xac",
         CommandFailure::program_not_found,
         "/home/j\x94rg/??: the interpreter was not found - press a key"},
    };
    return cases;
}

class AnInterpreterNotStarted : public ::testing::TestWithParam<InterpreterCase> {};

TEST_P(AnInterpreterNotStarted, IsNamedOnRow25AndTheMenuGoesOn) {
    const InterpreterCase& c = GetParam();
    ProgramRun run(config_with(kNoWaiting));
    run.during_command = [&](const std::string&) { throw InterpreterNotStarted(c.program, c.why); };
    run.key(c.key);
    run.platform.keys.add(kF10, kKeyAt);
    std::optional<Frame> at_key;
    run.keys.on_key = [&](const std::string& key) {
        if (key == kF10) at_key = run.screen().cells();
    };
    run.go();

    ASSERT_TRUE(at_key);
    std::string row;
    for (const Cell& cell : (*at_key)[24]) row.push_back(static_cast<char>(cell.ch));
    ASSERT_LE(c.notice.size(), 79u) << "the cursor has the last column";
    EXPECT_EQ(row, c.notice + std::string(80 - c.notice.size(), ' '));
    // The key was taken by the notice: the menu again, the script deleted.
    EXPECT_TRUE(run.exhausted);
    EXPECT_EQ(cells_text(run.screen(), 23, 1, 12), "F1Set PCTNC ");
    EXPECT_FALSE(exists("runpctnc.bat") || exists("extern.bat"));
}

INSTANTIATE_TEST_SUITE_P(Cases, AnInterpreterNotStarted, ::testing::ValuesIn(interpreter_cases()),
                         CaseName());

} // namespace
} // namespace vt::testing
