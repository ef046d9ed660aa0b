// The command line of both programs, on a pseudo-terminal: a question is
// answered on standard output, a mistake on standard error with exit code 2,
// and neither touches the terminal or writes a file.

#include "console/testing/pty_harness.h"
#include "console/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vt::testing {
namespace {

// VELOTAR_BINARY_DIR has to be a string literal from the build, since it is joined to the next
// literal at compile time.
const std::string kVelotar = VELOTAR_BINARY_DIR "/velotar";
const std::string kInterpreter = VELOTAR_BINARY_DIR "/velotar-cmd";

enum class Stream { out, err };

// The name becomes part of the test's name, so it must be unique and hold only letters and digits.
// The first line is given without its line end.
struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    int exit_code;
    Stream answered_on;
    std::string first_line;
};

// Copies the two path strings while the program initialises, so the table has to stay below them
// in this file.
const Case kCases[] = {
    {"HelpLongForm",
     kVelotar,
     {"--help"},
     0,
     Stream::out,
     "Usage: velotar [-h | --help | --version]"},
    {"HelpShortForm", kVelotar, {"-h"}, 0, Stream::out, "Usage: velotar [-h | --help | --version]"},
    {"Version", kVelotar, {"--version"}, 0, Stream::out, "velotar (VELO-TAR) 2.2"},
    {"AWord", kVelotar, {"foo"}, 2, Stream::err, "velotar: unexpected argument 'foo'"},
    {"HelpTwice",
     kVelotar,
     {"--help", "--help"},
     2,
     Stream::err,
     "velotar: unexpected argument '--help'"},
    {"AnEmptyArgument", kVelotar, {""}, 2, Stream::err, "velotar: unexpected argument ''"},
    // The message names the argument that is wrong, not the question before it.
    {"HelpThenAWord",
     kVelotar,
     {"--help", "extra"},
     2,
     Stream::err,
     "velotar: unexpected argument 'extra'"},
    {"VersionThenAWord",
     kVelotar,
     {"--version", "extra"},
     2,
     Stream::err,
     "velotar: unexpected argument 'extra'"},
    {"AWordThenHelp",
     kVelotar,
     {"foo", "--help"},
     2,
     Stream::err,
     "velotar: unexpected argument 'foo'"},
    {"InterpreterHelpThenAWord",
     kInterpreter,
     {"--help", "extra"},
     2,
     Stream::err,
     "velotar-cmd: unexpected argument 'extra'"},
    {"InterpreterHelp",
     kInterpreter,
     {"--help"},
     0,
     Stream::out,
     "Usage: velotar-cmd [/C line | -h | --help | --version]"},
    {"InterpreterHelpTheDosWay",
     kInterpreter,
     {"/?"},
     0,
     Stream::out,
     "Usage: velotar-cmd [/C line | -h | --help | --version]"},
    {"InterpreterVersion",
     kInterpreter,
     {"--version"},
     0,
     Stream::out,
     "velotar-cmd (VELO-TAR) 2.2"},
    {"InterpreterUnknownSwitch",
     kInterpreter,
     {"/K", "dir"},
     2,
     Stream::err,
     "velotar-cmd: unexpected argument '/K'"},
};

// GoogleTest finds this by argument type and prints the case's name for a parameter instead of its
// raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Arguments : public ::testing::TestWithParam<Case> {};

// The program through a shell that sends the stream that must stay silent to
// /dev/null: what shows on the terminal came on the other one.
PtyOptions answered_on_terminal(const Case& c, const TempDir& dir) {
    PtyOptions options;
    options.path = "/bin/sh";
    const char* silent = c.answered_on == Stream::out ? "2>/dev/null" : ">/dev/null";
    // After -c and its script, the shell takes the next word as $0 and the rest as "$@". For
    // HelpThenAWord that runs velotar with --help and extra. The quotes keep an empty argument and
    // stop /? from being expanded as a pattern; exec makes the exit code the program's own.
    options.args = {"-c", std::string("exec \"$0\" \"$@\" ") + silent, c.program};
    options.args.insert(options.args.end(), c.args.begin(), c.args.end());
    options.working_dir = dir.path();
    return options;
}

TEST_P(Arguments, AreAnsweredOnTheirStreamWithoutTouchingTerminalOrFiles) {
    const Case& c = GetParam();
    TempDir dir;
    PtyHarness pty(answered_on_terminal(c, dir));
    const auto status = pty.wait_exit();
    ASSERT_TRUE(status);
    ASSERT_TRUE(status->exited);
    EXPECT_EQ(status->code, c.exit_code);

    const std::string& out = pty.output();
    // A terminal by default puts a carriage return before each newline, so the first line is cut
    // there; without one, the whole output is compared. An answer on the wrong stream went to
    // /dev/null and fails here.
    EXPECT_EQ(out.substr(0, out.find('\r')), c.first_line) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << "terminal controls written: " << out;
    EXPECT_FALSE(pty.alternate_screen_seen());
    // The directory was the program's working directory, so a file created under a relative name
    // would show up here.
    EXPECT_TRUE(dir.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, Arguments, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Arguments, TheHelpNamesTheFilesTheKeysAndTheManual) {
    TempDir dir;
    PtyOptions options;
    options.path = kVelotar;
    options.args = {"--help"};
    options.working_dir = dir.path();
    PtyHarness pty(options);
    ASSERT_TRUE(pty.wait_exit());
    // Each text must appear unbroken, in any order. EXPECT lets the loop go on, so one run reports
    // every text that is absent.
    for (const char* text :
         {"velotar.cfg", "velotar.dat", "F5 start the drivers", "F10 quit", "man velotar"})
        EXPECT_NE(pty.output().find(text), std::string::npos) << text;
}

TEST(Arguments, AnAnswerThatCannotBeWrittenFails) {
    TempDir dir;
    PtyOptions options;
    options.path = "/bin/sh";
    // /dev/full opens normally but refuses every write for lack of space. Buffered output may meet
    // that error only when flushed, so the program has to check the flush too.
    options.args = {"-c", "exec \"$0\" --help >/dev/full", kVelotar};
    options.working_dir = dir.path();
    PtyHarness pty(options);
    const auto status = pty.wait_exit();
    ASSERT_TRUE(status);
    // 1 sets a failed write apart from the 2 of a wrong argument.
    EXPECT_EQ(status->code, 1);
}

} // namespace
} // namespace vt::testing
