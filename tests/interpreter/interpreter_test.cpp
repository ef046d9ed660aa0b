// The command interpreter on its own: batch files and command lines, what
// they print and how the programs they name are called.

#include "console/interpreter/interpreter.h"
#include "console/testing/process_rest.h"
#include "console/testing/temp_dir.h"
#include "tests/support/case_names.h"
#include "tests/support/interpreter_run.h"
#include "tests/support/keys.h"
#include "tests/support/pipe_keys.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stand_in_programs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vt::testing {
namespace {

struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files; // written before the run
    std::string line;                                       // given after /C
    std::string output;                                     // "{cwd}" stands for the directory
    std::vector<std::string> calls;
    // Only the files listed here are compared after the run. The default lets a row that leaves no
    // file behind stop at its calls.
    std::vector<std::pair<std::string, std::string>> files_after = {};
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failing row would show up as a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const Case kCases[] = {
    {"driver start script",
     {{"runpctnc.bat", "@Echo off\r\n"
                       "Tfpcx -PCOM2 -B1200 -BU800 -C0B -Ftfpcx.ini >Nul\r\n"
                       "PcTnc COM:1 IRQ:4 BAUD:38400 >Nul\r\n"
                       "Tfpcx -u >Nul\r\n"
                       "Echo.\r\n"
                       "\r\n"}},
     "runpctnc.bat",
     "\r\n",
     {"tfpcx|-PCOM2|-B1200|-BU800|-C0B|-Ftfpcx.ini", "pctnc|COM:1|IRQ:4|BAUD:38400", "tfpcx|-u"}},
    {"verbose driver start script, without a key at its pause",
     {{"runpctnc.bat", "@Echo off\r\nEcho.\r\nTfpcx -PCOM2 -B1200 -BU800 -C0B  \r\n"
                       "PcTnc COM:1 IRQ:4 BAUD:38400 Term \r\nTfpcx -u\r\nEcho.\r\nEcho.\r\n"
                       "Pause\r\n\r\n"}},
     "runpctnc.bat",
     "\r\nout of tfpcx\nout of pctnc\nout of tfpcx\n\r\n\r\nPress any key to continue . . .\r\n",
     {"tfpcx|-PCOM2|-B1200|-BU800|-C0B", "pctnc|COM:1|IRQ:4|BAUD:38400|Term", "tfpcx|-u"}},
    {"batch file named without its extension",
     {{"Start.BAT", "@echo off\r\ntfpcx go\r\n"}},
     "start",
     "out of tfpcx\n",
     {"tfpcx|go"}},
    {"call of a batch file",
     {{"extern.bat", "@Echo off\r\ncls\r\ntfpcx inside\r\ncls\r\n"}},
     "call extern.bat",
     "\x1b[H\x1b[2Jout of tfpcx\n\x1b[H\x1b[2J",
     {"tfpcx|inside"}},
    {"call returns to the calling file; a file started without call ends it",
     {{"a.bat", "@echo off\r\ncall b\r\ntfpcx back\r\nc.bat\r\ntfpcx never\r\n"},
      {"b.bat", "@echo off\r\ntfpcx in-b\r\n"},
      {"c.bat", "@echo off\r\ntfpcx in-c\r\n"}},
     "a",
     "out of tfpcx\nout of tfpcx\nout of tfpcx\n",
     {"tfpcx|in-b", "tfpcx|back", "tfpcx|in-c"}},
    {"lines ended by LF alone",
     {{"lf.bat", "@echo off\necho one\ntfpcx two\n"}},
     "lf",
     "one\r\nout of tfpcx\n",
     {"tfpcx|two"}},
    {"unknown command: the message, and the batch file goes on",
     {{"u.bat", "@echo off\r\nnosuch thing\r\ntfpcx after\r\n"}},
     "u",
     "Bad command or file name\r\nout of tfpcx\n",
     {"tfpcx|after"}},
    {"a file that is no program is not handed to a shell",
     {{"u.bat", "@echo off\r\nbroken\r\n"}, {"broken", "tfpcx from-shell\n"}},
     "u",
     "Bad command or file name\r\n",
     {}},
    {"echo forms",
     {{"e.bat", "@echo off\r\necho.\r\necho  two blanks\r\nECHO\r\necho:colon\r\n"
                "echo hidden >nul\r\necho on\r\n@echo\r\n"}},
     "e",
     "\r\n two blanks\r\nECHO is off\r\ncolon\r\nECHO is on\r\n",
     {}},
    {"echo on shows each line that has no @",
     {{"on.bat", "tfpcx shown\r\n@tfpcx hidden\r\n"}},
     "on",
     "\r\n{cwd}>tfpcx shown\r\nout of tfpcx\nout of tfpcx\n",
     {"tfpcx|shown", "tfpcx|hidden"}},
    {"redirection: nul in any case, a file, appending, and before the command",
     {},
     "call r.bat",
     "",
     {"tfpcx|a", "tfpcx|b", "pctnc|c"},
     {{"out.txt", "first\r\nout of tfpcx\n"}}},
    {"output redirection replaces a longer file whole",
     {{"f.txt", "an older and longer line\r\n"}},
     "echo new>f.txt",
     "",
     {},
     {{"f.txt", "new\r\n"}}},
    {"a redirection's file name ends at a bar",
     {},
     "tfpcx a >out.txt|b",
     "",
     {"tfpcx|a||b"},
     {{"out.txt", "out of tfpcx\n"}}},
    {"a remark redirects nothing; labels are skipped",
     {{"rem.bat", "@echo off\r\nrem > made.txt\r\n:label\r\nREM tfpcx no\r\n"}},
     "rem.bat",
     "",
     {}},
    {"a tab separates words as a blank does", {}, "tfpcx\ta \tb", "out of tfpcx\n", {"tfpcx|a|b"}},
    {"a redirection without a file name is a syntax error",
     {},
     "tfpcx a >",
     "Syntax error\r\n",
     {}},
    {"exit ends every batch file",
     {{"x.bat", "@echo off\r\ncall y\r\ntfpcx never\r\n"}, {"y.bat", "tfpcx one\r\nexit\r\n"}},
     "x",
     "out of tfpcx\n",
     {"tfpcx|one"}},
    {"arguments split at blanks only: no character of them is special",
     {},
     "tfpcx a;b $(touch x) `y` \"q  r\" a|b &",
     "out of tfpcx\n",
     {"tfpcx|a;b|$(touch|x)|`y`|\"q|r\"|a|b|&"}},
    {"Ctrl+Z ends a batch file",
     {{"z.bat", "@echo off\r\ntfpcx before\r\n\x1atfpcx after\r\n"}},
     "z",
     "out of tfpcx\n",
     {"tfpcx|before"}},
    {"command /C runs a line", {}, "command /c Tfpcx nested", "out of tfpcx\n", {"tfpcx|nested"}},
    {"the line call runs is echoed once, as part of its own",
     {{"c.bat", "call tfpcx once\r\n"}},
     "c",
     "\r\n{cwd}>call tfpcx once\r\nout of tfpcx\n",
     {"tfpcx|once"}},
};

// Puts the current directory in for each "{cwd}", as the prompt of an echoed line shows it. Call
// it while the test's TempDir is alive. Text without the placeholder comes back unchanged.
std::string with_cwd(std::string text) {
    const std::string cwd = std::filesystem::current_path().string();
    // The search starts over at the front after each replacement, so the loop ends only because
    // the directory's own path does not contain "{cwd}". The 5 is the placeholder's length.
    for (std::size_t at; (at = text.find("{cwd}")) != std::string::npos;) text.replace(at, 5, cwd);
    return text;
}

// Holds no state: each row is a test of its own, with its own directory and call log, so rows
// cannot affect one another.
class BatchLines : public ::testing::TestWithParam<Case> {};

TEST_P(BatchLines, PrintAndCallAsExpected) {
    const Case& c = GetParam();
    TempDir dir;
    write_stand_in("tfpcx");
    write_stand_in("pctnc");
    // Written for every row, though only the redirection row, which lists no files, calls it.
    // There the first tfpcx prints to nul, echo creates out.txt, the second tfpcx appends to it
    // and pctnc's output goes to nul. So nothing is printed, and out.txt holds "first" with CR LF,
    // then "out of tfpcx" with LF.
    write_file("r.bat", "@echo off\r\nTfpcx a >NUL\r\necho first>out.txt\r\n"
                        "tfpcx b >> out.txt\r\n>nul pctnc c\r\n");
    for (const auto& [name, content] : c.files) {
        // This file has to be executable, so that it is its content and not its mode that makes it
        // no program. It has no #! line; a shell given the file would run the line in it, and
        // "tfpcx|from-shell" would appear among the calls.
        if (name == "broken")
            write_executable(name, content);
        else
            write_file(name, content);
    }

    // The whole line is one argument, so its blanks, quotes and redirections reach the interpreter
    // unsplit.
    const InterpreterRun run = run_interpreter({"/C", c.line});

    EXPECT_EQ(run.output, with_cwd(c.output));
    EXPECT_EQ(calls(), c.calls);
    for (const auto& [name, content] : c.files_after) EXPECT_EQ(read_file(name), content) << name;
    // The name after the redirection sign in the "rem" row; it would exist if a remark redirected.
    EXPECT_FALSE(exists("made.txt"));
    // The "$(touch x)" row would leave this file if a shell ever expanded the line.
    EXPECT_FALSE(exists("x"));
    // The rows spell the device in these three ways, and on a case-sensitive file system each
    // would be a file of its own.
    EXPECT_FALSE(exists("NUL") || exists("Nul") || exists("nul")) << "nul is no file";
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchLines, ::testing::ValuesIn(kCases), CaseName());

// The log gives the name of the file that really ran, not the name typed, so it shows which
// candidate the lookup chose: "nc three" must be logged as "NC.EXE|three".
TEST(Interpreter, FindsProgramsByNameInAnyCaseWithOrWithoutExtension) {
    TempDir dir;
    write_stand_in("tfpcx");
    write_stand_in("NC.EXE");
    std::filesystem::create_directory("bin");
    // Lies outside the working directory, so "onpath" can be found only through the PATH passed to
    // the run, and there too in any case.
    write_stand_in("bin/OnPath");
    // Where several extensions fit, .com comes before .exe, and .exe before .bat.
    write_stand_in("both.exe");
    write_stand_in("both.com");
    // Were the batch file chosen over the .com or .exe, the log would read "tfpcx|from-bat"
    // instead of "both.com|six".
    write_file("both.bat", "@echo off\r\ntfpcx from-bat\r\n");
    write_stand_in("other.exe");
    write_file("other.bat", "@echo off\r\ntfpcx from-bat\r\n");
    const std::string path = dir.path() + "/bin:/usr/bin:/bin";

    struct Lookup {
        const char* line;
        const char* call;
    };
    const Lookup lookups[] = {
        {"TFPCX one", "tfpcx|one"},         {"Tfpcx.exe two", "tfpcx|two"},
        {"nc three", "NC.EXE|three"},       {"nc.exe four", "NC.EXE|four"},
        {"onpath five", "OnPath|five"},     {"both six", "both.com|six"},
        {"other seven", "other.exe|seven"},
    };
    std::vector<std::string> expected;
    // All lookups share one directory and so one log, which grows by a line per run. That is why
    // the calls are compared once, after the loop, against the list built in the same order.
    for (const Lookup& l : lookups) {
        const InterpreterRun run = run_interpreter({"/C", l.line}, {{"PATH", path}});
        EXPECT_EQ(run.status, 0) << l.line;
        expected.push_back(l.call);
    }
    EXPECT_EQ(calls(), expected);
}

TEST(Interpreter, LineMayFollowSlashCDirectlyAndExitStatusIsTheProgramsOwn) {
    TempDir dir;
    write_executable("fails", "#!/bin/sh\nexit 3\n");
    // Covers two things at once: the switch in lower case, and a command with no blank after it.
    EXPECT_EQ(run_interpreter({"/cfails"}).status, 3);
    // Arguments after /C are taken together as one line; the script ignores the extra words and
    // still exits with 3.
    EXPECT_EQ(run_interpreter({"/C", "fails", "with", "args"}).status, 3);
    // Killed by a signal: the shell's 128 and the signal's number.
    write_executable("killed", "#!/bin/sh\nkill -TERM $$\n");
    // SIGTERM is 15, so the status is 143.
    EXPECT_EQ(run_interpreter({"/C", "killed"}).status, 128 + SIGTERM);
}

TEST(Interpreter, AProgramThatStopsIsContinued) {
    // The DOS shell has no job control to hand a stopped program to.
    TempDir dir;
    // The script stops itself with a signal it cannot catch or ignore. It reaches the echo and its
    // exit status 4 only if something continues it, so both checks below depend on that.
    write_executable("stops", "#!/bin/sh\nkill -STOP $$\necho resumed\nexit 4\n");
    write_file("run.bat", "@echo off\r\nstops\r\n");
    const InterpreterRun run = run_interpreter({"/C", "run"});
    EXPECT_EQ(run.output, "resumed\n");
    EXPECT_EQ(run.status, 4);
}

// A failed start outranks the status of programs that ran: 127 for not found comes before 126 for
// not startable, and either before the last program's own status. To keep those two numbers
// unambiguous, a program that itself exits with 126 or 127 is reported as 1.
TEST(Interpreter, ExitStatusSaysWhenAProgramCouldNotBeFoundOrStarted) {
    struct Run {
        const char* name;
        std::string batch; // run.bat's lines, run by "/C run"
        int status;
    };
    // The order of lines within a row matters. "noprogram, nosuchprog, noprogram" puts the 126
    // both before and after the 127, so neither the first nor the last failure could give 127 by
    // position alone.
    const Run runs[] = {
        {"the last program's own status", "exits3\r\nexits0\r\n", 0},
        {"a failing last program", "exits0\r\nexits3\r\n", 3},
        {"a program not found", "nosuchprog\r\n", 127},
        {"a program not found, whatever ran after it", "nosuchprog\r\nexits0\r\n", 127},
        {"a file that is no program", "noprogram\r\nexits3\r\n", 126},
        {"both: not found wins", "noprogram\r\nnosuchprog\r\nnoprogram\r\n", 127},
        {"a program's own 127 is passed on as 1", "exits127\r\n", 1},
        {"a program's own 126 is passed on as 1", "exits126\r\n", 1},
        {"a nested command /C counts", "command /c nosuchprog\r\nexits0\r\n", 127},
        {"the shell's own 127 is passed on as 1", "command\r\n", 1},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        TempDir dir;
        for (int code : {0, 3, 126, 127})
            write_executable("exits" + std::to_string(code),
                             "#!/bin/sh\nexit " + std::to_string(code) + "\n");
        write_executable("noprogram", "exits0\n"); // no #! line: exec refuses it
        write_file("run.bat", "@echo off\r\n" + r.batch);
        // SHELL is there for the last row: a bare "command" starts the shell it names, here a
        // script that exits with 127, which has to come out as 1. The other rows do not depend on
        // it.
        const InterpreterRun run =
            run_interpreter({"/C", "run"}, {{"SHELL", dir.path() + "/exits127"}});
        EXPECT_EQ(run.status, r.status) << run.output;
    }
    // The line alone, without a batch file: what an operator types.
    TempDir dir;
    const InterpreterRun run = run_interpreter({"/C", "nosuchprog"});
    EXPECT_EQ(run.output, "Bad command or file name\r\n");
    EXPECT_EQ(run.status, 127);
}

// The bytes above 0x7F must arrive in the file as they stand in the batch file, with no conversion
// to UTF-8. The blank before the redirection sign belongs to the echoed text, hence the blank
// before CR LF.
TEST(Interpreter, EchoKeepsCodePage437InAFile) {
    TempDir dir;
    write_file("b.bat", "@echo off\r\necho \xc4\xc4\xb3 >out.txt\r\n");
    run_interpreter({"/C", "b"});
    EXPECT_EQ(read_file("out.txt"), "\xc4\xc4\xb3 \r\n");
}

// Each redirection opens its file as written, and for each handle the last
// one is the command's, also where a file is named again.
TEST(Interpreter, TheLastRedirectionOfAHandleIsTheCommandsEvenNamedTwice) {
    // Files that lose the output are still opened, so a plain ">" empties them. In "echo
    // x>>a>a>>a" the middle one clears "old" and the last one appends, leaving only "x". In "echo
    // x>a<a>>b<a>a" the input redirections do not count for the output, which goes to the last
    // ">a", while b is merely created.
    const struct {
        const char* line;
        std::vector<std::pair<std::string, std::string>> files;
    } cases[] = {
        {"echo x>a>b>a", {{"a", "x\r\n"}, {"b", ""}}},
        {"echo x>a>b>a>b", {{"a", ""}, {"b", "x\r\n"}}},
        {"echo x>>a>a>>a", {{"a", "x\r\n"}}},
        {"echo x>a<a>>b<a>a", {{"a", "x\r\n"}, {"b", ""}}},
        {"echo x>>a", {{"a", "old\r\nx\r\n"}}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // The old content tells emptying from appending: only the row with a single ">>a" may keep
        // it.
        write_file("a", "old\r\n");
        run_interpreter({"/C", c.line});
        for (const auto& [name, content] : c.files) EXPECT_EQ(read_file(name), content) << c.line;
    }
}

// Files past 4 GiB (sparse here, so they take no room) are files like any
// other on a 32-bit machine too: a program of that size is found on the path
// and run, and a log of that size is appended to and read from.
TEST(Interpreter, FilesLargerThanFourGibibytesAreFoundRunAndRedirected) {
    TempDir dir;
    // 5 GiB is 5368709120 bytes, beyond the 4294967296 that 32 bits can count. The shift is done
    // in off_t because it would overflow an int.
    constexpr off_t kLarge = off_t{5} << 30;
    std::filesystem::create_directory("bin");
    std::filesystem::copy_file("/bin/true", "bin/large");
    // Growing the file adds a hole after the program's own bytes, which stay as they were, so it
    // still runs.
    ASSERT_EQ(0, ::truncate("bin/large", kLarge));
    write_file("big.log", "");
    ASSERT_EQ(0, ::truncate("big.log", kLarge));
    const std::string path = dir.path() + "/bin:/usr/bin:/bin";
    for (const char* line : {"large", "large < big.log", "echo x>>big.log"}) {
        const InterpreterRun run = run_interpreter({"/C", line}, {{"PATH", path}});
        EXPECT_EQ(run.output, "") << line;
        EXPECT_EQ(run.status, 0) << line;
    }
    struct stat st {};
    ASSERT_EQ(0, ::stat("big.log", &st));
    // Of the three lines only the echo writes to the log, and it adds three bytes: "x", CR and LF.
    EXPECT_EQ(st.st_size, kLarge + 3);
    // Reads just the tail at its offset; reading the log whole would take 5 GiB of memory.
    const int fd = ::open("big.log", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // One byte more than is read, so that the text stays null-terminated for the string
    // comparison.
    char end[4] = {};
    EXPECT_EQ(::pread(fd, end, 3, kLarge), 3);
    ::close(fd);
    EXPECT_STREQ(end, "x\r\n");
}

// A line of millions of redirections to a few files opens each file once,
// not once for each time it is named.
TEST(Interpreter, ALongLineOfRedirectionsEnds) {
    TempDir dir;
    // The @ keeps the line from being echoed, since the file never turns echo off; otherwise
    // millions of bytes would be printed and the output would not be empty.
    std::string line = "@echo x";
    // Each round adds two redirections in five characters: 3 million in all, on a line of about
    // 7.5 MB. Work that grew with the square of that number would not end in reasonable time.
    for (int i = 0; i < 1'500'000; ++i) line += ">a>>b";
    write_file("long.bat", line + ">c\r\n");
    const InterpreterRun run = run_interpreter({"/C", "long"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(read_file("a"), "");
    EXPECT_EQ(read_file("b"), "");
    EXPECT_EQ(read_file("c"), "x\r\n");
}

// call and command /C within one line nest as deep as batch files may, and
// a line that goes deeper, however long, ends with the same message.
TEST(Interpreter, LinesWithinALineNestAsDeepAsBatchFiles) {
    // The word brings its own trailing blank, so the copies and the command after them are
    // separated.
    const auto repeated = [](const std::string& word, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) text += word;
        return text;
    };
    // The rows sit on both sides of this limit: that many levels run, one more does not. Call and
    // command /C count together, so the mixed row, with two levels in each repetition, takes half
    // as many. The batch file that holds the line does not use up one of these levels.
    const int limit = cmd::kMaxBatchDepth;
    const struct {
        std::string line;
        bool runs;
    } cases[] = {
        {repeated("call ", limit) + "tfpcx deep", true},
        {repeated("call ", limit + 1) + "tfpcx deep", false},
        {repeated("command /c ", limit) + "tfpcx deep", true},
        {repeated("command /c ", limit + 1) + "tfpcx deep", false},
        {repeated("call command /C ", limit / 2) + "tfpcx deep", true},
        {repeated("call ", 1'000'000) + "tfpcx deep", false},
        {repeated("command /c ", 1'000'000) + "tfpcx deep", false},
    };
    for (const auto& c : cases) {
        // Only the start of the line goes into the trace, since the longest ones run to millions
        // of bytes.
        SCOPED_TRACE(c.line.substr(0, 40) + "... (" + std::to_string(c.line.size()) + " bytes)");
        TempDir dir;
        write_stand_in("tfpcx");
        // The second command shows whether the run went on: it must be called after a line that
        // fits, and must not be after one that is too deep.
        write_file("deep.bat", "@echo off\r\n" + c.line + "\r\ntfpcx after\r\n");
        const InterpreterRun run = run_interpreter({"/C", "deep"});
        EXPECT_EQ(run.status, c.runs ? 0 : 1);
        EXPECT_EQ(run.output,
                  c.runs ? "out of tfpcx\nout of tfpcx\n" : "Batch files nested too deeply\r\n");
        // Too deep ends the run, as it does for batch files.
        const std::vector<std::string> ran = {"tfpcx|deep", "tfpcx|after"};
        EXPECT_EQ(calls(), c.runs ? ran : std::vector<std::string>{});
    }
}

// A pipe would hold the interpreter until its other end is opened, which may
// never happen: only files and devices are redirected to, and anything else
// fails at once with the message of its direction.
TEST(Interpreter, RedirectionToAPipeOrADirectoryFailsAtOnce) {
    TempDir dir;
    write_stand_in("tfpcx");
    // Opening a pipe with nobody at the other end blocks by default, for reading as for writing,
    // and no test opens the other end here.
    ASSERT_EQ(0, ::mkfifo("fifo", 0600));
    std::filesystem::create_directory("folder");
    const struct {
        const char* line;
        const char* output;
    } cases[] = {
        {"echo x > fifo", "File creation error\r\n"},
        {"echo x >> fifo", "File creation error\r\n"},
        {"tfpcx < fifo", "File not found\r\n"},
        {"echo x > folder", "File creation error\r\n"},
        {"tfpcx < folder", "File not found\r\n"},
        {"echo x > /dev/null", ""},
        {"tfpcx < /dev/null >> /dev/null", ""},
    };
    for (const auto& c : cases) {
        const InterpreterRun run = run_interpreter({"/C", c.line});
        // A status of -1 stands for a run that had not ended, which is how a blocked open would
        // show.
        EXPECT_NE(run.status, -1) << c.line << ": still waiting";
        EXPECT_EQ(run.output, c.output) << c.line;
    }
    // All rows share one log, so this also proves that a failed redirection keeps its command from
    // starting: of the three tfpcx rows only the one with /dev/null ran.
    EXPECT_EQ(calls(), std::vector<std::string>{"tfpcx"});
}

// A serial line is opened without waiting for its carrier, but the program
// then reads it as usual, waiting for what comes.
TEST(Interpreter, ADeviceRedirectedFromIsReadWaiting) {
    TempDir dir;
    // A pseudoterminal plays the serial line, with the test holding the far end. O_NOCTTY keeps it
    // from becoming the test's controlling terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(0, ::grantpt(master));
    // The other side can be opened by name only after it is unlocked, so this comes before the
    // interpreter is given that name.
    ASSERT_EQ(0, ::unlockpt(master));
    const std::string line = std::string("reader < ") + ::ptsname(master);
    // The script writes its process number before it reads, so the test knows whom to watch. If
    // the device were left non-blocking, the read would fail at once with nothing typed, and
    // got.txt would be empty.
    write_executable("reader", "#!/bin/sh\necho $$ > ready\nIFS= read -r line\n"
                               "printf '%s' \"$line\" > got.txt\n");
    // The run lasts until the reader has its line, so it needs a thread of its own while this one
    // does the typing.
    std::thread run([&] { run_interpreter({"/C", line}); });
    // What is typed comes while the reader waits for it, with nothing there.
    const bool waiting = wait_for([] {
        const std::string pid = read_file("ready");
        // The newline shows that the number has been written in full. It is tested first because
        // std::stol throws on an empty string, which is what the file holds before the script
        // fills it.
        return pid.ends_with('\n') && at_rest({static_cast<pid_t>(std::stol(pid))});
    });
    // Typed even if the wait above failed, as the reader needs a line to end and let the join
    // return. From here to the join a check must not leave the test early: destroying a thread
    // that is still joinable terminates the process.
    EXPECT_EQ(6, ::write(master, "typed\n", 6));
    run.join();
    ::close(master);
    EXPECT_TRUE(waiting) << "the reader never waited for the line";
    // The terminal delivers the line with its newline, which the shell's read takes off.
    EXPECT_EQ(read_file("got.txt"), "typed");
}

TEST(Interpreter, BatchFilesThatStartThemselvesEndWithAMessage) {
    struct Loop {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
    };
    // A batch file started without call never returns to its caller, yet it counts towards the
    // depth as a called one does; otherwise the first loop would run for ever.
    const Loop loops[] = {
        {"started without call", {{"extern.bat", "@echo off\r\ntfpcx in\r\nextern.bat\r\n"}}},
        {"called", {{"extern.bat", "@echo off\r\ntfpcx in\r\ncall extern.bat\r\ntfpcx out\r\n"}}},
        {"two files calling each other",
         {{"extern.bat", "@echo off\r\ntfpcx in\r\ncall other\r\ntfpcx out\r\n"},
          {"other.bat", "@echo off\r\ncall extern\r\n"}}},
    };
    for (const Loop& loop : loops) {
        SCOPED_TRACE(loop.name);
        TempDir dir;
        write_stand_in("tfpcx");
        for (const auto& [name, content] : loop.files) write_file(name, content);

        const InterpreterRun run = run_interpreter({"/C", "call extern.bat"});

        EXPECT_EQ(run.status, 1);
        const std::string message = "Batch files nested too deeply\r\n";
        // Guards the next line: with a shorter output the subtraction would wrap around and substr
        // would throw.
        ASSERT_GE(run.output.size(), message.size());
        // Only the end is compared, because each level's tfpcx has printed its own line before the
        // message.
        EXPECT_EQ(run.output.substr(run.output.size() - message.size()), message);
        // Every level ran up to the line that went too deep, and nothing after.
        const std::vector<std::string> got = calls();
        // With one file, every level logs "in" once, which makes kMaxBatchDepth calls. With two
        // files that call each other, only extern.bat logs it, at every second level, which makes
        // half.
        EXPECT_EQ(std::count(got.begin(), got.end(), "tfpcx|in"),
                  loop.files.size() == 1 ? cmd::kMaxBatchDepth : cmd::kMaxBatchDepth / 2);
        // The levels do not unwind into their remaining lines: the message ends the whole run, so
        // no caller gets as far as its "tfpcx out".
        EXPECT_EQ(std::count(got.begin(), got.end(), "tfpcx|out"), 0);
    }
}

} // namespace
} // namespace vt::testing
