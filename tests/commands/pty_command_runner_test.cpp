// Commands run end to end through the command runner: on a pseudo-terminal,
// drawn onto the program's PC screen model, with keys sent on to them.

#include "console/command_status.h"
#include "console/commands/pty_command_runner.h"
#include "console/console.h"
#include "console/run_error.h"
#include "console/screen_model.h"
#include "console/terminal/keys.h"
#include "console/terminal/system_clock.h"
#include "console/testing/headless.h"
#include "console/testing/temp_dir.h"
#include "tests/support/case_names.h"
#include "tests/support/interpreter_run.h"
#include "tests/support/keys.h"
#include "tests/support/pipe_keys.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stand_in_programs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vt::testing {
namespace {

// Stands still, so that no time window of the runner passes while a real
// process does what the test waits for, until moves_on() says so; then it is
// an hour later.
class HeldClock : public Clock {
  public:
    explicit HeldClock(std::function<bool()> moves_on = {}) : moves_on_(std::move(moves_on)) {}
    Micros now() override {
        if (!moved_ && moves_on_ && moves_on_()) moved_ = true;
        return moved_ ? kStart + kHour : kStart;
    }
    void sleep_until(Micros) override {}

  private:
    // Far from the clock's zero, where a time never set would lie.
    static constexpr Micros kStart = 1'000'000'000;
    static constexpr Micros kHour = 3'600'000'000;
    std::function<bool()> moves_on_;
    bool moved_ = false;
};

// Whether the process runs (and has not merely ended unreaped).
bool alive(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

// A generous limit that only ends a test whose wait would never end.
constexpr int kPatienceSteps = 3000; // of 10 ms

// Waits until the file exists, or the patience is spent.
bool wait_for_file(const std::string& name) {
    for (int i = 0; i < kPatienceSteps; ++i) {
        if (exists(name)) return true;
        usleep(10000);
    }
    return false;
}

class PtyRunner : public ::testing::Test {
  protected:
    // Mode 0 gives a fresh text screen with the cursor at row 1, column 1 and attribute 0x07,
    // which tests that name no position or colour of their own count on.
    PtyRunner() { model.screen_mode(0); }

    void run(const std::string& line) { runner.run(line, model); }
    // A program in the working directory that runs the shell text.
    void program(const std::string& name, const std::string& shell_text) {
        write_executable(name, "#!/bin/sh\n" + shell_text + "\n");
    }
    std::string row(int r) const { return row_text(model, r); }
    std::string cells(int r, int from, int to) const { return cells_text(model, r, from, to); }
    bool shows(const std::string& text) const {
        for (int r = 1; r <= kRows; ++r)
            if (row(r).find(text) != std::string::npos) return true;
        return false;
    }

    TempDir dir;
    ScopedEnv no_comspec{"COMSPEC", std::nullopt};
    ScreenModel model;
    RecordingDisplay display;
    PipeKeys keys;
    SystemClock clock;
    PtyCommandRunner runner{display, keys, clock, keys.fd(), -1, interpreter_path()};
};

TEST_F(PtyRunner, TextLandsAtTheCursorInItsColoursOverWhatWasDrawn) {
    model.locate(5, 1);
    model.color(15, 1);
    model.print_inline("XXXXXXXXXX");
    model.locate(5, 3);
    program("paint", R"(printf '\033[33;44mHi\033[0m')");

    run("paint");

    EXPECT_EQ(cells(5, 1, 10), "XXHiXXXXXX");
    // An attribute is background times 16 plus foreground: 15 on 1 gives 0x1F, 6 on 1 gives 0x16.
    EXPECT_EQ(model.at(5, 2).attr, 0x1F);
    EXPECT_EQ(model.at(5, 3).attr, 0x16) << "yellow on blue is brown on blue";
    EXPECT_EQ(model.at(5, 4).attr, 0x16);
    EXPECT_EQ(model.at(5, 5).attr, 0x1F);
    EXPECT_EQ(model.row(), 5);
    EXPECT_EQ(model.col(), 5);
    EXPECT_EQ(model.attribute(), 0x1F) << "the program's colours stay its own";
    EXPECT_GT(display.presents, 0);
    EXPECT_EQ(display.last, model.cells());
}

// SGR counts red as 1 and blue as 4, the PC the other way round, so bits 0 and 2 trade places: 33
// is colour 3 and becomes 6. Blink takes bit 7, which leaves three bits for the background: 104
// and 44 both give 0x17.
TEST_F(PtyRunner, ColoursMapToTheSixteenPcColours) {
    struct Pen {
        const char* sgr;
        std::uint8_t attr;
    };
    // Palette and RGB colours go to a near PC colour: 196 is pure red (255,0,0) and lands on 0x04
    // (170,0,0), which is closer than 0x0C (255,85,85).
    const Pen pens[] = {
        {"", 0x07},
        {"31", 0x04},
        {"32", 0x02},
        {"33", 0x06},
        {"34", 0x01},
        {"35", 0x05},
        {"36", 0x03},
        {"1", 0x0F},
        {"1;31", 0x0C},
        {"90", 0x08},
        {"91", 0x0C},
        {"92", 0x0A},
        {"93", 0x0E},
        {"94", 0x09},
        {"95", 0x0D},
        {"96", 0x0B},
        {"97", 0x0F},
        {"30", 0x00},
        {"37", 0x07},
        {"41", 0x47},
        {"42", 0x27},
        {"43", 0x67},
        {"45", 0x57},
        {"46", 0x37},
        {"101", 0x47},
        {"38;5;8", 0x08},
        {"38;5;12", 0x09},
        {"44", 0x17},
        {"104", 0x17},
        {"7", 0x70},
        {"5", 0x87},
        {"30;47", 0x70},
        {"38;5;196", 0x04},
        {"38;5;231", 0x0F},
        {"38;5;63", 0x09},
        {"38;2;170;85;0", 0x06},
        {"48;2;0;0;170", 0x17},
    };
    std::string script = "printf '";
    // The leading 0 resets the pen, so no case inherits from the one before. Each draws one A, and
    // the list must stay within 80 entries for case i to be found at column i + 1 of row 1.
    for (const Pen& p : pens) script += "\\033[0;" + std::string(p.sgr) + "mA";
    script += "'";
    program("pens", script);

    run("pens");

    for (std::size_t i = 0; i < std::size(pens); ++i) {
        const int col = static_cast<int>(i) + 1;
        EXPECT_EQ(model.at(1, col).ch, 'A');
        EXPECT_EQ(model.at(1, col).attr, pens[i].attr) << "SGR " << pens[i].sgr;
    }
}

TEST_F(PtyRunner, CharactersComeBackAsCodePage437) {
    write_file("b.bat", "@echo off\r\necho \xc4\xb3\xdb\xff.\r\n");
    // Box drawing, e acute, a character the PC lacks, and a double-width one.
    program("chars", R"(printf '\342\224\200\303\251\342\202\254\346\274\242.')");

    run("b");
    run("chars");

    EXPECT_EQ(cells(1, 1, 5), "\xc4\xb3\xdb\xff.");
    // The line character is C4 and e acute 82. The euro sign turns into one question mark; the
    // double-width character takes two cells, a question mark and a space, so the full stop lands
    // in column 6.
    EXPECT_EQ(cells(2, 1, 6), "\xc4\x82?? .");
}

TEST_F(PtyRunner, OutputScrollsTheWholeScreen) {
    model.locate(1, 1);
    model.print_inline("TITLE");
    // The window leaves row 1 out, yet the command's output scrolls all 25 rows. From row 25, the
    // first line end moves a to row 24 and the second moves it to 23, with b on 24.
    model.text_window(2, 25);
    model.locate(25, 1);
    program("lines", R"(printf 'a\nb\n')");

    run("lines");

    EXPECT_EQ(cells(1, 1, 5), "     ") << "row 1 scrolled away too";
    EXPECT_EQ(cells(23, 1, 1), "a");
    EXPECT_EQ(cells(24, 1, 1), "b");
    EXPECT_EQ(model.row(), 25);
    EXPECT_EQ(model.col(), 1);
}

struct WrapCase {
    const char* name;
    int start_row;
    bool start_past_end; // the program's cursor past the end of the start row
    const char* output;  // shell printf text
    int z_row;           // where the Z it prints lands (0: it prints none)
    int z_col;
    int cursor_row;
    int cursor_col;
};
void PrintTo(const WrapCase& c, std::ostream* os) {
    *os << c.name;
}

// The doubled backslashes leave the escapes for the shell's printf, where %80s without an argument
// prints 80 spaces. In the first case those fill row 3 and the cursor moves to row 4 at once, so
// CR LF takes it to row 5. From column 81 of row 3 the pending wrap and the line end count as one
// move, to row 4.
const WrapCase kWrapCases[] = {
    {"80 characters and CR LF leave an empty row", 3, false, "%80s\\r\\nZ", 5, 1, 5, 2},
    {"80 characters on the last row scroll at once", 25, false, "%79sZ", 24, 80, 25, 1},
    {"a cursor past the end goes on at the next row", 3, true, "Z", 4, 1, 4, 2},
    {"a cursor past the end and no output stay put", 3, true, "", 0, 0, 3, 81},
    {"a line end from past the end moves down once", 3, true, "\\r\\nZ", 4, 1, 4, 2},
};

class PtyRunnerWrap : public PtyRunner, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(PtyRunnerWrap, WrapsAsThePcDid) {
    const WrapCase& c = GetParam();
    model.locate(c.start_row, 1);
    // Exactly 80 characters printed inline fill the row and leave the cursor at column 81 of it,
    // not on the next row.
    if (c.start_past_end) model.print_inline(std::string(80, '-'));
    program("wrap", std::string("printf '") + c.output + "'");

    run("wrap");

    if (c.z_row) {
        EXPECT_EQ(model.at(c.z_row, c.z_col).ch, 'Z') << c.name;
    }
    EXPECT_EQ(model.row(), c.cursor_row) << c.name;
    EXPECT_EQ(model.col(), c.cursor_col) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PtyRunnerWrap, ::testing::ValuesIn(kWrapCases), CaseName());

TEST_F(PtyRunner, KeysReachTheCommandEncodedForItsTerminal) {
    program("reader", R"(IFS= read -r line; printf '%s' "$line" > got.txt)");
    // Characters from 0x80 up come as the terminal sent them: é and the euro
    // sign in UTF-8, e acute in Latin-1.
    for (std::string key : {std::string("a"), std::string("\xc3\xa9"), std::string("\xe2\x82\xac"),
                            std::string("\xe9"), kF1, kUp, std::string("\r")})
        keys.type(key);

    run("reader");

    // They arrive as they were typed, F1 and cursor up as xterm sends them.
    EXPECT_EQ(read_file("got.txt"), "a\xc3\xa9\xe2\x82\xac\xe9\x1bOP\x1b[A");
}

TEST_F(PtyRunner, OutputWrittenJustBeforeTheEndIsNotLost) {
    // The line ends become CR, so 20000 lines overwrite one another on row 1 and only the last
    // remains to be seen. LAST on row 2 shows that the tail was read too.
    program("burst", R"(seq -f "line %g" 0 19999 | tr '\n' '\r'; printf '\nLAST')");
    for (int attempt = 0; attempt < 3; ++attempt) {
        model.screen_mode(0);
        run("burst");
        EXPECT_EQ(cells(1, 1, 10), "line 19999");
        EXPECT_EQ(cells(2, 1, 4), "LAST");
        EXPECT_EQ(model.col(), 5);
    }
}

TEST_F(PtyRunner, OutputOfAProgramLeftRunningIsShownUntilItPauses) {
    // The command ends while what it started still writes, holding the
    // terminal open: that output is read on to its end, however long it
    // takes on a busy machine, while the clock stands still.
    program("burst", R"((trap '' HUP; seq -f "line %g" 0 49999 | tr '\n' '\r'; printf '\nLAST') &
sleep 0.02)");
    HeldClock held;
    PtyCommandRunner patient(display, keys, held, keys.fd(), -1, interpreter_path());
    for (int attempt = 0; attempt < 3; ++attempt) {
        model.screen_mode(0);
        patient.run("burst", model);
        EXPECT_EQ(cells(1, 1, 10), "line 49999");
        EXPECT_EQ(cells(2, 1, 4), "LAST");
    }
}

struct LateCase {
    const char* name;
    const char* before_the_end; // what the command writes itself
};
void PrintTo(const LateCase& c, std::ostream* os) {
    *os << c.name;
}

const LateCase kLateCases[] = {
    {"the command wrote nothing", ""},
    {"the command wrote something", "printf EARLY; "},
};

class PtyRunnerLate : public PtyRunner, public ::testing::WithParamInterface<LateCase> {};

TEST_P(PtyRunnerLate, OutputAfterTheEndIsShownUntilTheTerminalHasBeenQuiet) {
    // What the command leaves running writes only once the command has been
    // reaped, and then keeps the terminal open without a word more.
    program("late", std::string("trap '' HUP; p=$$; (while kill -0 $p 2>/dev/null; do sleep 0.01; "
                                "done; printf LATE; exec sleep 30) &\necho $! > pid.txt; ") +
                        GetParam().before_the_end + "exit 0");
    const ScopedEnv comspec("COMSPEC", dir.path() + "/late");
    // Time stands still until LATE is shown; then the quiet time is over.
    HeldClock held([&] { return shows("LATE"); });
    PtyCommandRunner late(display, keys, held, keys.fd(), -1, interpreter_path());

    late.run("late", model);

    const pid_t left = std::stoi(read_file("pid.txt"));
    EXPECT_TRUE(alive(left)) << "the reading ended by the quiet time, not by the terminal closing";
    kill(left, SIGKILL);
    EXPECT_TRUE(shows("LATE")) << row(1);
}

INSTANTIATE_TEST_SUITE_P(Cases, PtyRunnerLate, ::testing::ValuesIn(kLateCases), CaseName());

TEST_F(PtyRunner, TheOuterTerminalsSizeVariablesDoNotReachTheCommand) {
    const ScopedEnv lines("LINES", "50");
    const ScopedEnv columns("COLUMNS", "132");
    const ScopedEnv term("TERM", "vt52");
    // The form ${LINES-none} gives none only when the variable is unset; one set to nothing would
    // print as nothing.
    program("size", R"(printf '%s %s %s' "${LINES-none}" "${COLUMNS-none}" "$TERM" > env.txt)");
    run("size");
    EXPECT_EQ(read_file("env.txt"), "none none xterm");
}

TEST_F(PtyRunner, AComspecWithoutADirectoryIsFoundAlongPath) {
    std::filesystem::create_directory("bin");
    write_executable("bin/inbin", "#!/bin/sh\nprintf '%s' \"$*\" > inbin.txt\n");
    program("here", R"(printf '%s' "$*" > here.txt)");
    // An empty entry of PATH is the current directory.
    for (const std::string& path :
         {dir.path() + "/bin:/usr/bin:/bin", std::string("/usr/bin::/bin")}) {
        const ScopedEnv search("PATH", path);
        // The path that begins with /usr holds the empty entry and looks for here in the working
        // directory; the other finds inbin in its first entry.
        const ScopedEnv comspec("COMSPEC", path.starts_with("/usr") ? "here" : "inbin");
        run("call extern.bat");
    }
    EXPECT_EQ(read_file("inbin.txt"), "/C call extern.bat");
    EXPECT_EQ(read_file("here.txt"), "/C call extern.bat");
    const ScopedEnv search("PATH", "/usr/bin:/bin");
    const ScopedEnv comspec("COMSPEC", "here");
    EXPECT_THROW(run("call extern.bat"), RunError) << "the current directory is not on PATH";
}

TEST_F(PtyRunner, TheCommandHasAnXtermOf80By25) {
    program("size", R"(stty size > size.txt; echo "$TERM" >> size.txt)");
    run("size");
    EXPECT_EQ(read_file("size.txt"), "25 80\nxterm\n");
}

// What the runner told of the command's process group, in order.
std::vector<int> g_told_groups;

// A signal's handler hangs up the group it was told: the command's from its
// start, and none from just before it is reaped, when its number may go to
// another process.
TEST_F(PtyRunner, TellsTheCommandsGroupWhileItRunsAndNoneOnceItHasEnded) {
    g_told_groups.clear();
    runner.tell_command_group([](int group) { g_told_groups.push_back(group); });
    program("group", "cut -d' ' -f5 /proc/$$/stat > group.txt");
    run("group");
    ASSERT_FALSE(g_told_groups.empty());
    EXPECT_EQ(g_told_groups.front(), std::stoi(read_file("group.txt")));
    EXPECT_EQ(g_told_groups.back(), 0);
}

TEST_F(PtyRunner, AProgramLeftRunningDoesNotHoldTheRunnerUp) {
    // It survives the terminal's hang-up and keeps the terminal open.
    program("leaves", R"((trap '' HUP; exec sleep 30) & echo $! > pid.txt; printf done)");
    const auto start = std::chrono::steady_clock::now();
    run("leaves");
    const auto took = std::chrono::steady_clock::now() - start;
    const pid_t left = std::stoi(read_file("pid.txt"));
    kill(left, SIGKILL);
    // Waiting for the terminal to close would take the 30 seconds of the sleep, well past this
    // limit.
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_EQ(cells(1, 1, 4), "done");
}

TEST_F(PtyRunner, CommandGivesAShellOnTheScreenUntilItIsLeft) {
    int tried = 0;
    for (const std::string shell : {"/bin/sh", "/bin/bash"}) {
        if (!exists(shell)) continue;
        ++tried;
        const ScopedEnv use_shell("SHELL", shell);
        model.screen_mode(0);
        for (const char* key : {"e", "c", "h", "o", " ", "i",  "n", "$", "(", "(", "1",
                                "+", "1", ")", ")", "x", "\r", "e", "x", "i", "t", "\r"})
            keys.type(key);

        run("command");

        EXPECT_TRUE(shows("in2x")) << shell;
    }
    if (tried == 0) GTEST_SKIP() << "no shell tried: neither /bin/sh nor /bin/bash exists";
}

TEST_F(PtyRunner, AFullScreenProgramLeavesTheScreenAsItFoundIt) {
    model.print("C:\\> less file");
    const Frame before = model.cells();
    program("pager", R"(printf '\033[?1049h\033[HPAGE ONE\033[25;1H(END)'; printf '\033[?1049l')");
    run("pager");
    EXPECT_TRUE(model.cells() == before) << row(1);
}

TEST_F(PtyRunner, OutputsThatOnceCrashedOrHungReturn) {
    const std::filesystem::path data =
        std::filesystem::path(VELOTAR_TEST_DATA) / "commands" / "output-regressions";
    int tried = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        ++tried;
        SCOPED_TRACE(entry.path().filename().string());
        model.screen_mode(0);
        std::filesystem::copy_file(entry.path(), "out.bin",
                                   std::filesystem::copy_options::overwrite_existing);
        program("show", R"(cat out.bin; printf '\033[m\r\nEND')");
        run("show");
        EXPECT_EQ(cells(model.row(), 1, 3), "END");
    }
    // A case folder that went missing or empty would pass having shown nothing.
    EXPECT_GE(tried, 6) << data;
}

TEST_F(PtyRunner, KeysForACommandThatDoesNotReadWaitInTheTerminal) {
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC | O_NONBLOCK), 0);
    fcntl(in[1], F_SETPIPE_SZ, 1 << 20);
    const std::string typed(512 * 1024, 'k');
    ASSERT_EQ(write(in[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    TerminalKeys terminal_keys(in[0], {}, clock, -1, nullptr);
    PtyCommandRunner busy(display, terminal_keys.for_command(), clock, in[0], -1,
                          interpreter_path());
    // A full-screen program's modes: its terminal holds what it does not
    // read, up to the kernel's limit, instead of dropping it.
    program("busy", "stty raw -echo; sleep 0.3");

    busy.run("busy", model);

    // What the command's terminal took is gone; the rest was never read.
    int unread = 0;
    ASSERT_EQ(ioctl(in[0], FIONREAD, &unread), 0);
    EXPECT_GT(unread, 256 * 1024);
    close(in[0]);
    close(in[1]);
}

TEST_F(PtyRunner, AKeyboardThatIsGoneEndsTheProgramThoughKeysWaitUnread) {
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC | O_NONBLOCK), 0);
    fcntl(in[1], F_SETPIPE_SZ, 1 << 20);
    const std::string typed(512 * 1024, 'k');
    ASSERT_EQ(write(in[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    close(in[1]);
    TerminalKeys terminal_keys(in[0], {}, clock, -1, nullptr);
    PtyCommandRunner busy(display, terminal_keys.for_command(), clock, in[0], -1,
                          interpreter_path());
    program("busy", "stty raw -echo; exec sleep 30");

    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(busy.run("busy", model), ProgramEnd);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    close(in[0]);
}

TEST_F(PtyRunner, BackspaceInACommandsLineErasesAWholeCharacter) {
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC | O_NONBLOCK), 0);
    TerminalKeys terminal_keys(in[0], {}, clock, -1, nullptr);
    PtyCommandRunner editing(display, terminal_keys.for_command(), clock, in[0], -1,
                             interpreter_path());
    program("line", R"(touch ready; IFS= read -r line; printf '%s' "$line" > got.txt)");
    // e acute, Backspace, x and Enter, typed once the command waits for its line.
    std::thread typist([&] {
        for (int i = 0; i < 1000 && !exists("ready"); ++i) usleep(10000);
        (void)!write(in[1], "\xc3\xa9\x7fx\r", 5);
    });

    editing.run("line", model);
    typist.join();

    EXPECT_EQ(read_file("got.txt"), "x");
    close(in[0]);
    close(in[1]);
}

TEST_F(PtyRunner, ALoneEscapeReachesTheCommandOnceItsWaitIsOver) {
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(write(in[1], "\x1b", 1), 1);
    TerminalKeys terminal_keys(in[0], {}, clock, -1, nullptr);
    PtyCommandRunner escape(display, terminal_keys.for_command(), clock, in[0], -1,
                            interpreter_path());
    program("one", "stty raw -echo; dd bs=1 count=1 of=got.txt 2>/dev/null");

    escape.run("one", model);

    EXPECT_EQ(read_file("got.txt"), "\x1b");
    close(in[0]);
    close(in[1]);
}

// Keys as a terminal's key source hands them out when the Escape of the
// second key comes just after the runner's look at the keyboard: the look
// that then reads it finds it held, not yet a key.
class EscapeReadLate : public KeySource {
  public:
    explicit EscapeReadLate(int fd) : fd_(fd) {}
    std::string poll() override {
        char bytes[8];
        while (read(fd_, bytes, sizeof bytes) > 0) {
        }
        switch (++polls_) {
        case 1:
            return "a";
        case 2:
            return ""; // all there was
        case 3:
            held_ = true;
            return "";
        default:
            if (!held_) return "";
            held_ = false;
            return "\x1b";
        }
    }
    void wait(std::optional<Micros>) override {}
    bool holds_part_of_a_key() const override { return held_; }

  private:
    int fd_;
    int polls_ = 0;
    bool held_ = false;
};

TEST_F(PtyRunner, AnEscapeReadWhileTheKeyboardIsLookedAtAgainIsNotHeldForTheNextKey) {
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(write(in[1], "a", 1), 1);
    EscapeReadLate late(in[0]);
    PtyCommandRunner escape(display, late, clock, in[0], -1, interpreter_path());
    // The time limit only ends a run whose Escape never comes.
    program("two",
            "stty raw -echo; timeout --foreground 60 dd bs=1 count=2 of=got.txt 2>/dev/null");

    escape.run("two", model);

    EXPECT_EQ(read_file("got.txt"), "a\x1b");
    close(in[0]);
    close(in[1]);
}

struct ClosedTerminalCase {
    const char* name;
    const char* typed; // "" closes the keyboard
    int status;        // -1: the program ends
};
void PrintTo(const ClosedTerminalCase& c, std::ostream* os) {
    *os << c.name;
}

const ClosedTerminalCase kClosedTerminalCases[] = {
    {"Ctrl+C interrupts it", "\x03", 128 + SIGINT},
    {"Ctrl+Backslash quits it", "\x1c", 128 + SIGQUIT},
    {"the keyboard gone ends the program", "", -1},
};

class PtyRunnerClosedTerminal : public PtyRunner,
                                public ::testing::WithParamInterface<ClosedTerminalCase> {};

TEST_P(PtyRunnerClosedTerminal, TheKeyboardIsServedUntilTheCommandEnds) {
    const ClosedTerminalCase& c = GetParam();
    // The command lets go of its terminal and goes on without it.
    program("closes", "exec >/dev/null 2>&1 </dev/null; touch closed; exec sleep 30");
    const ScopedEnv comspec("COMSPEC", dir.path() + "/closes");
    int in[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC | O_NONBLOCK), 0);
    TerminalKeys terminal_keys(in[0], {}, clock, -1, nullptr);
    PtyCommandRunner closing(display, terminal_keys.for_command(), clock, in[0], -1,
                             interpreter_path());
    std::thread typist([&] {
        if (!wait_for_file("closed")) return;
        if (*c.typed)
            (void)!write(in[1], c.typed, 1);
        else
            close(std::exchange(in[1], -1));
    });

    int status = -1;
    try {
        status = closing.run("closes", model);
    } catch (const ProgramEnd&) {
        status = -1;
    }
    typist.join();

    EXPECT_EQ(status, c.status);
    close(in[0]);
    if (in[1] >= 0) close(in[1]);
}

INSTANTIATE_TEST_SUITE_P(Cases, PtyRunnerClosedTerminal, ::testing::ValuesIn(kClosedTerminalCases),
                         CaseName());

struct StopCase {
    const char* name;
    const char* stop; // shell text that stops the command
};
void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

const StopCase kStopCases[] = {
    {"it stops itself", "kill -STOP $$"},
    {"another process stops it", "p=$$; (kill -STOP $p) & wait"},
};

class PtyRunnerStop : public PtyRunner, public ::testing::WithParamInterface<StopCase> {};

TEST_P(PtyRunnerStop, ACommandThatStopsIsContinued) {
    program("stops", std::string("echo $$ > pid.txt; ") + GetParam().stop +
                         "; IFS= read -r line; printf '%s' \"$line\" > got.txt; printf resumed");
    const ScopedEnv comspec("COMSPEC", dir.path() + "/stops");
    keys.type("o");
    keys.type("k");
    keys.type("\r");
    // Should the runner not continue it, the test does, after a long while,
    // so that the failure shows instead of a hang.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool had_to_continue = false;
    // The watchdog blocks SIGCHLD, so that the command's signals reach the
    // runner's thread, as in the single-threaded program.
    sigset_t child_signal, before;
    sigemptyset(&child_signal);
    sigaddset(&child_signal, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &child_signal, &before);
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (cv.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) return;
        had_to_continue = true;
        kill(std::stoi(read_file("pid.txt")), SIGCONT);
    });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);

    run("stops");
    {
        const std::lock_guard lock(m);
        done = true;
    }
    cv.notify_one();
    watchdog.join();

    EXPECT_FALSE(had_to_continue);
    EXPECT_EQ(read_file("got.txt"), "ok") << "keys reach it again";
    EXPECT_TRUE(shows("resumed")) << row(1) << "\n" << row(2);
}

INSTANTIATE_TEST_SUITE_P(Cases, PtyRunnerStop, ::testing::ValuesIn(kStopCases), CaseName());

TEST_F(PtyRunner, ComspecRunsTheLineWhenSet) {
    program("mycmd", R"(printf '%s|%s|%s' "$#" "$1" "$2" > args.txt)");
    const ScopedEnv comspec("COMSPEC", dir.path() + "/mycmd");
    run("call extern.bat");
    EXPECT_EQ(read_file("args.txt"), "2|/C|call extern.bat");
}

TEST_F(PtyRunner, AnEmptyComspecLeavesTheLineToTheOwnInterpreter) {
    write_stand_in("tfpcx");
    const ScopedEnv comspec("COMSPEC", "");
    run("Tfpcx -u >Nul");
    EXPECT_EQ(calls(), std::vector<std::string>{"tfpcx|-u"});
    EXPECT_EQ(row(1), std::string(80, ' '));
}

struct NotStartedCase {
    const char* name;
    const char* comspec;
    bool in_test_dir; // the name is of a file the test makes
    CommandFailure why;
};
void PrintTo(const NotStartedCase& c, std::ostream* os) {
    *os << c.name;
}

const NotStartedCase kNotStartedCases[] = {
    {"a path to nothing", "/nonexistent/command.com", false, CommandFailure::program_not_found},
    {"a name found nowhere along PATH", "no-such-interpreter-anywhere", false,
     CommandFailure::program_not_found},
    {"a file that is not executable", "plain.txt", true, CommandFailure::program_not_startable},
    {"an executable that is no program", "garbage", true, CommandFailure::program_not_startable},
    {"a directory", "folder", true, CommandFailure::program_not_startable},
};

class PtyRunnerNotStarted : public PtyRunner,
                            public ::testing::WithParamInterface<NotStartedCase> {};

TEST_P(PtyRunnerNotStarted, AnInterpreterThatCannotStartIsNamedWithWhy) {
    const NotStartedCase& c = GetParam();
    write_file("plain.txt", "not a program\n");
    write_executable("garbage", "\x7f"
                                "ELF not really\n");
    std::filesystem::create_directory("folder");
    const std::string comspec = c.in_test_dir ? dir.path() + "/" + c.comspec : c.comspec;
    const ScopedEnv set("COMSPEC", comspec);
    try {
        run("runpctnc.bat");
        ADD_FAILURE() << "it ran";
    } catch (const InterpreterNotStarted& e) {
        EXPECT_EQ(e.code(), 5) << "whoever looks no closer sees Illegal function call";
        EXPECT_EQ(e.program(), comspec);
        EXPECT_EQ(e.why(), c.why);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PtyRunnerNotStarted, ::testing::ValuesIn(kNotStartedCases),
                         CaseName());

TEST_F(PtyRunner, TheProgramsOwnInterpreterMissingIsNamed) {
    const std::string own = dir.path() + "/velotar-cmd";
    PtyCommandRunner missing(display, keys, clock, keys.fd(), -1, own);
    try {
        missing.run("runpctnc.bat", model);
        ADD_FAILURE() << "a missing interpreter ran";
    } catch (const InterpreterNotStarted& e) {
        EXPECT_EQ(e.program(), own);
        EXPECT_EQ(e.why(), CommandFailure::program_not_found);
    }
}

TEST_F(PtyRunner, TooFewDescriptorsToStartTheInterpreterIsANotice) {
    // What could not be started, or "it ran", or the plain RunError's code.
    const auto attempt = [&]() -> std::string {
        try {
            run("runpctnc.bat");
            return "it ran";
        } catch (const InterpreterNotStarted& e) {
            return e.why() == CommandFailure::program_not_startable ? "not startable" : "not found";
        } catch (const RunError& e) {
            return "RunError " + std::to_string(e.code());
        }
    };
    // The same way through once with descriptors to spare, so that the
    // sanitizers' checks on the way (which look at memory through a pipe of
    // their own) have seen what they check.
    {
        const ScopedEnv nowhere("COMSPEC", "/nonexistent/command.com");
        ASSERT_EQ(attempt(), "not found");
    }
    ASSERT_EQ(attempt(), "it ran");
    // The limits under which the descriptors a start takes (a pipe and the
    // two ends of a terminal) cannot all be had; one is free at least, as the
    // batch file's write before every run needs one.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    const int next = dup(0);
    ASSERT_GE(next, 0);
    close(next);
    for (int spare = 1; spare < 4; ++spare) {
        rlimit tight = before;
        tight.rlim_cur = static_cast<rlim_t>(next + spare);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
        const std::string got = attempt();
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
        EXPECT_EQ(got, "not startable") << spare << " descriptors free";
    }
}

} // namespace
} // namespace vt::testing
