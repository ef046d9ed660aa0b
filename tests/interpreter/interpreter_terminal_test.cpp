// The interpreter on a terminal: its pause waits for one key, its echo shows
// code page 437 text, and "command" gives an interactive shell that returns
// to the batch file when it is left.

#include "console/testing/pty_harness.h"
#include "console/testing/temp_dir.h"
#include "tests/support/interpreter_run.h"
#include "tests/support/keys.h"
#include "tests/support/pipe_keys.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stand_in_programs.h"

#include <gtest/gtest.h>

#include <string>

namespace vt::testing {
namespace {

PtyOptions interpreter_on_terminal(const std::string& line, const TempDir& dir) {
    PtyOptions options;
    options.path = interpreter_path();
    options.args = {"/C", line};
    options.working_dir = dir.path();
    return options;
}

// Looks at one row at a time, counted from 1, so a text broken over two rows is not found.
bool screen_holds(const PtyHarness& pty, const std::string& text) {
    for (int row = 1; row <= pty.rows(); ++row)
        if (pty.row_text(row).find(text) != std::string::npos) return true;
    return false;
}

TEST(InterpreterOnTerminal, PauseWaitsForOneKeyAndLeavesTheNextForTheNextProgram) {
    TempDir dir;
    write_stand_in("tfpcx");
    // The prompt shows that the pause is over and reader is waiting; got.txt then shows exactly
    // what was left for it.
    write_executable("reader", "#!/bin/sh\nprintf 'ready>'\nIFS= read -r line\n"
                               "printf '%s' \"$line\" > got.txt\n");
    write_file("p.bat", "@echo off\r\npause\r\ntfpcx after\r\nreader\r\n");
    PtyHarness pty(interpreter_on_terminal("p", dir));

    ASSERT_TRUE(
        pty.wait_until([&] { return screen_holds(pty, "Press any key to continue . . ."); }));
    EXPECT_TRUE(pty.running());
    // tfpcx stands right after the pause, so an empty record means the batch file has not gone on.
    EXPECT_TRUE(calls().empty());

    // F1 as the terminal sends it: one key, consumed whole.
    pty.send("\x1bOP");
    ASSERT_TRUE(pty.wait_until([&] { return screen_holds(pty, "ready>"); }));
    EXPECT_EQ(calls(), std::vector<std::string>{"tfpcx|after"});
    EXPECT_EQ(pty.row_text(1).substr(0, 31), "Press any key to continue . . .");
    // The message fills indexes 0 to 30, so anything but blanks from 31 on would be the key's
    // echo.
    EXPECT_EQ(pty.row_text(1).find_first_not_of(' ', 31), std::string::npos) << "key echoed";
    pty.send("typed\r");
    const auto status = pty.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_EQ(read_file("got.txt"), "typed");
}

TEST(InterpreterOnTerminal, EchoShowsCodePage437Characters) {
    TempDir dir;
    write_file("b.bat", "@echo off\r\necho \xc4\xc4\xb3\xe1 end\r\n");
    PtyHarness pty(interpreter_on_terminal("b.bat", dir));
    ASSERT_TRUE(pty.wait_exit());
    // One cell for each byte: four code page 437 characters, a blank and "end" make eight.
    EXPECT_EQ(pty.cells_cp437(1, 1, 8), "\xc4\xc4\xb3\xe1 end");
    EXPECT_EQ(pty.cursor(), (CursorPos{2, 1}));
}

TEST(InterpreterOnTerminal, EchoLeavesTheTerminalsControlsToIt) {
    TempDir dir;
    // A tab to the next stop, a backspace over the x.
    write_file("t.bat", "@echo off\r\necho a\tbx\by\r\n");
    PtyHarness pty(interpreter_on_terminal("t.bat", dir));
    ASSERT_TRUE(pty.wait_exit());
    // The tab takes the b to column 9, x lands in 10, and the backspace lets y replace it there.
    EXPECT_EQ(pty.cells_cp437(1, 1, 10), "a       by");
}

TEST(InterpreterOnTerminal, CommandGivesAShellThatReturnsToTheBatchFile) {
    TempDir dir;
    write_stand_in("tfpcx");
    write_file("extern.bat", "@Echo off\r\ncls\r\nCommand.com\r\ncls\r\ntfpcx back\r\n");
    PtyOptions options = interpreter_on_terminal("call extern.bat", dir);
    // SHELL names the program that "command" starts, and PS1 gives it a prompt the test can wait
    // for.
    options.env = {{"SHELL", "/bin/sh"}, {"PS1", "shell> "}};
    PtyHarness pty(options);

    ASSERT_TRUE(pty.wait_until([&] { return screen_holds(pty, "shell> "); }));
    pty.send("echo in the shell\r");
    ASSERT_TRUE(pty.wait_until([&] { return screen_holds(pty, "in the shell"); }));
    EXPECT_TRUE(calls().empty());
    pty.send("exit\r");
    ASSERT_TRUE(pty.wait_exit());
    EXPECT_EQ(calls(), std::vector<std::string>{"tfpcx|back"});
    EXPECT_FALSE(screen_holds(pty, "shell> ")) << "the closing cls clears the screen";
}

} // namespace
} // namespace vt::testing
