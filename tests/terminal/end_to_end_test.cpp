// The real program on a pseudo-terminal of 80x25, read back through a
// terminal emulator: what it paints, how it takes keys, what it leaves
// behind, and how it behaves while idle, when resized, stopped or killed.
#include "app/application.h"
#include "console/key_text.h"
#include "console/testing/headless.h"
#include "console/testing/pty_harness.h"
#include "console/testing/temp_dir.h"
#include "settings/config_file.h"
#include "settings/instance_lock.h"
#include "tests/support/crlf.h"
#include "tests/support/keys.h"
#include "tests/support/screen_differences.h"
#include "tests/support/stand_in_programs.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace vt::testing {
namespace {

using namespace std::chrono_literals;

const std::string kProgram = VELOTAR_BINARY_DIR "/velotar";

// Replaces line n (1-based) of a CR LF file.
void set_line(const std::string& name, int n, const std::string& value) {
    std::vector<std::string> lines = split_crlf(read_file(name));
    lines.at(static_cast<std::size_t>(n - 1)) = value;
    write_file(name, join_crlf(lines));
}

struct Terminal {
    std::string term = "xterm-256color";
    std::string lang = "C.UTF-8";
    std::string colorterm;
    bool bold_is_bright = false;
    int rows = 25;
    int cols = 80;
    bool utf8 = true;     // the terminal decodes UTF-8
    bool answers = false; // and answers queries
};

// The program run by a shell script that names it, in dir on an xterm: for
// limits, job control and hang-ups that only a shell in front can set up.
PtyOptions through_shell(const std::string& dir, const std::string& shell,
                         const std::string& script) {
    PtyOptions o;
    o.path = shell;
    o.args = {"-c", script};
    o.working_dir = dir;
    o.env = {
        {"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"TMUX", ""}, {"STY", ""}};
    return o;
}

// The program in /bin/sh after a prefix of the exec that starts it ("ulimit -f 0
// &&", an assignment), with arguments after its name.
PtyOptions program_after(const std::string& dir, const std::string& prefix,
                         const std::string& args = "") {
    return through_shell(dir, "/bin/sh", prefix + " exec '" + kProgram + "'" + args);
}

std::unique_ptr<PtyHarness> start(const std::string& dir, const Terminal& t = {}) {
    PtyOptions o;
    o.path = kProgram;
    o.working_dir = dir;
    o.env = {{"TERM", t.term},
             {"LANG", t.lang},
             {"LC_ALL", ""},
             {"LC_CTYPE", ""},
             {"COLORTERM", t.colorterm},
             // Tests run inside a multiplexer see a plain terminal.
             {"TMUX", ""},
             {"STY", ""}};
    o.rows = t.rows;
    o.cols = t.cols;
    o.bold_is_bright = t.bold_is_bright;
    o.utf8 = t.utf8;
    o.answers = t.answers;
    return std::make_unique<PtyHarness>(o);
}

// The program's own velotar.cfg, made by a first run, with the automatic
// start off and the effects quick.
void configure(const std::string& dir) {
    auto first = start(dir);
    ASSERT_TRUE(first->wait_exit(kPatience));
    set_line("velotar.cfg", 39, "0");
    set_line("velotar.cfg", 41, "1");
    set_line("velotar.cfg", 43, "1");
}

// The main screen as the program's own logic draws it, run headless on the
// same files.
ScreenModel expected_main_screen() {
    Headless h;
    App app(h.platform());
    try {
        app.run();
    } catch (const ScriptExhausted&) {
        // waiting for a key on the idle main menu
    }
    return app.console().model();
}

// Differences between the terminal and the model; "" when it shows it
// exactly. With characters_exact off only ASCII characters are compared.
std::string differences(const PtyHarness& term, const ScreenModel& model,
                        bool characters_exact = true) {
    return screen_differences(term.screen(), model.cells(),
                              {model.row(), std::min(model.col(), kCols)}, characters_exact);
}

// The same on a terminal of 24 rows, which shows rows 1 to 24 of the model.
std::string differences_in_24_rows(const PtyHarness& term, const ScreenModel& model) {
    return view_differences(term.screen(), model.cells(), 1, kRows - 1,
                            {std::min(model.row(), kRows - 1), std::min(model.col(), kCols)});
}

// The modes of a fresh pseudo-terminal, as a shell would have them.
termios fresh_modes() {
    PtyOptions o;
    o.path = "/bin/sleep";
    o.args = {"5"};
    PtyHarness h(o);
    return h.modes();
}

void expect_modes_restored(const termios& got) {
    const termios want = fresh_modes();
    EXPECT_EQ(got.c_iflag, want.c_iflag);
    EXPECT_EQ(got.c_oflag, want.c_oflag);
    EXPECT_EQ(got.c_lflag, want.c_lflag);
    EXPECT_EQ(got.c_cflag, want.c_cflag);
    EXPECT_EQ(got.c_cc[VMIN], want.c_cc[VMIN]);
    EXPECT_EQ(got.c_cc[VTIME], want.c_cc[VTIME]);
}

bool row_has(const PtyHarness& t, int row, const std::string& text) {
    return t.row_cp437(row).find(text) != std::string::npos;
}

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kProgram)) << "build the velotar target first";
        configure(dir_.path());
        expected_ = expected_main_screen();
    }

    // Starts the program and waits until it shows the main screen.
    std::unique_ptr<PtyHarness> start_menu(const Terminal& t = {}, bool exact = true) {
        auto p = start(dir_.path(), t);
        const bool shown =
            p->wait_until([&] { return differences(*p, expected_, exact).empty(); }, kPatience);
        EXPECT_TRUE(shown) << differences(*p, expected_, exact);
        return p;
    }

    // The screens that read keys from the terminal, and the keys from the
    // main menu that reach each.
    struct KeyScreen {
        const char* name;
        std::string keys;
        ScreenModel screen;
    };
    std::vector<KeyScreen> screens_that_take_keys() const {
        return {
            {"main menu", "", expected_},
            {"editor", "\x1bOP", testing::headless_screen({extended_key(scan::f1)})},
            {"greetings", "\x1b[19~", testing::headless_screen({extended_key(scan::f8)})},
        };
    }

    TempDir dir_;
    ScreenModel expected_;
};

TEST(EndToEndFirstRun, WritesTheConfigurationMessageInline) {
    ASSERT_TRUE(std::filesystem::exists(kProgram));
    TempDir dir;
    auto p = start(dir.path());
    const auto status = p->wait_exit(kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    EXPECT_TRUE(std::filesystem::exists("velotar.cfg"));
    // Below the shell's line, as any command's output, nothing taken over.
    bool found = false;
    for (int r = 1; r <= 25; ++r) found = found || row_has(*p, r, "VELOTAR.CFG is now created");
    EXPECT_TRUE(found);
    EXPECT_EQ(p->scrolled_lines(), 0);
    EXPECT_EQ(p->cursor().col, 1);
    expect_modes_restored(p->modes());
}

// The question about UTF-8 writes on the terminal before anything else; the
// inline message of a first start shows the terminal as it would be had the
// program not asked, answered or not.
TEST(EndToEndFirstRun, TheQuestionAboutUtf8LeavesTheTerminalAsItWas) {
    ASSERT_TRUE(std::filesystem::exists(kProgram));
    const struct {
        const char* name;
        bool utf8, answers;
    } cases[] = {
        {"a UTF-8 terminal", true, true},
        {"a terminal without UTF-8", false, true},
        {"a terminal that does not answer", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> rows[2];
        CursorPos cursor[2];
        for (const bool ask : {true, false}) {
            TempDir dir;
            Terminal t;
            t.lang = ask ? "" : "C.UTF-8";
            t.utf8 = c.utf8;
            t.answers = c.answers;
            auto p = start(dir.path(), t);
            ASSERT_TRUE(p->wait_exit(kPatience));
            EXPECT_EQ(p->output().find("\x1b[6n") != std::string::npos, ask);
            for (int r = 1; r <= 25; ++r) rows[ask].push_back(p->row_text(r));
            cursor[ask] = p->cursor();
            expect_modes_restored(p->modes());
        }
        EXPECT_EQ(rows[true], rows[false]);
        EXPECT_EQ(cursor[true], cursor[false]);
    }
}

bool shows(const PtyHarness& t, const std::string& text) {
    for (int r = 1; r <= 25; ++r)
        if (row_has(t, r, text)) return true;
    return false;
}

// A first start that cannot write velotar.cfg whole leaves none, so that the
// next start writes it afresh instead of finding a file cut short.
TEST(EndToEndFirstRun, AFullDiskLeavesNoConfigurationForTheNextStartToWrite) {
    ASSERT_TRUE(std::filesystem::exists(kProgram));
    TempDir dir;
    {
        PtyHarness p(program_after(dir.path(), "ulimit -f 0 &&"));
        const auto status = p.wait_exit(kPatience);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, 1);
        EXPECT_TRUE(shows(p, "Disk full"));
        EXPECT_FALSE(shows(p, "VELOTAR.CFG is now created"));
        EXPECT_EQ(std::vector<std::string>{"velotar.lck"}, dir.entries());
    }
    auto p = start(dir.path());
    ASSERT_TRUE(p->wait_exit(kPatience));
    EXPECT_TRUE(shows(*p, "VELOTAR.CFG is now created"));
    EXPECT_EQ(default_config_text(), read_file(dir.path() + "/velotar.cfg"));
}

TEST_F(EndToEnd, FirstPaintShowsTheModelCellByCell) {
    auto p = start_menu();
    EXPECT_FALSE(p->alternate_screen_seen());
    // Nothing after it: the screen is complete once it is painted.
    ASSERT_TRUE(p->settle());
    EXPECT_EQ(differences(*p, expected_), "");
    EXPECT_LE(p->output().size(), 3500u);
    p->send("\x1b[21~");
    ASSERT_TRUE(p->wait_exit(kPatience));
}

TEST_F(EndToEnd, OtherTerminalsGetTheWholeFirstPaintInCharactersTheyShow) {
    const struct {
        const char* name;
        Terminal terminal;
        bool exact;
    } cases[] = {
        {"truecolor", {"xterm-256color", "C.UTF-8", "truecolor"}, true},
        {"screen", {"screen", "C.UTF-8", "", true}, true},
        {"tmux", {"tmux-256color", "C.UTF-8", ""}, true},
        {"linux", {"linux", "C.UTF-8", "", true}, true},
        {"no UTF-8", {"xterm-256color", "C", "", false, 25, 80, false, true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = start_menu(c.terminal, c.exact);
        if (!c.exact) {
            // Everything after the question about UTF-8.
            const std::string& out = p->output();
            const std::size_t question = out.find("\x1b[6n");
            ASSERT_NE(question, std::string::npos);
            for (unsigned char ch : out.substr(question)) ASSERT_LT(ch, 0x80);
            // The frames in the terminal's line-drawing set.
            EXPECT_EQ(p->cell_char(5, 3), U'\u251c');
            EXPECT_EQ(p->cell_char(15, 3), U'\u2514');
        }
        EXPECT_EQ(p->scrolled_lines(), 25); // the shell's screen, into the history
        p->send("\x1b[21~");
        ASSERT_TRUE(p->wait_exit(kPatience));
    }
}

// The locale's name decides whether the terminal decodes UTF-8, installed or
// not; where it names no character set, the terminal's answer does, and a
// terminal that gives none is taken to.
TEST_F(EndToEnd, TheLocaleOrElseTheTerminalsAnswerDecidesHowCharactersAreShown) {
    const struct {
        const char* name;
        const char* lang;
        bool terminal_utf8;
        bool answers;
        bool asked;
        bool utf8_shown;
    } cases[] = {
        {"a UTF-8 locale that is not installed", "en_US.UTF-8", true, true, false, true},
        {"utf8 in small letters", "de_DE.utf8", true, true, false, true},
        {"another character set", "en_US.ISO-8859-1", false, true, false, false},
        {"no locale on a UTF-8 terminal", "", true, true, true, true},
        {"POSIX on a UTF-8 terminal", "POSIX", true, true, true, true},
        {"C on a terminal without UTF-8", "C", false, true, true, false},
        {"no locale on a terminal that does not answer", "", true, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Terminal t;
        t.lang = c.lang;
        t.utf8 = c.terminal_utf8;
        t.answers = c.answers;
        auto p = start_menu(t, c.utf8_shown);
        const std::string& out = p->output();
        const std::size_t question = out.find("\x1b[6n");
        EXPECT_EQ(question != std::string::npos, c.asked);
        if (!c.utf8_shown) {
            for (unsigned char ch : out.substr(question == std::string::npos ? 0 : question))
                ASSERT_LT(ch, 0x80);
            EXPECT_EQ(p->cell_char(5, 3), U'\u251c');
        }
        // The shell's empty screen went into the history as it was: the
        // question left nothing there.
        EXPECT_EQ(p->history(), std::vector<std::string>(25, ""));
        p->send("\x1b[21~");
        const auto status = p->wait_exit(kPatience);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->code, 0);
    }
}

TEST_F(EndToEnd, KeysAsXtermAndTheLinuxConsoleSendThem) {
    const struct {
        const char* term;
        std::string f1, escape, f10;
    } cases[] = {
        {"xterm-256color", "\x1bOP", "\x1b", "\x1b[21~"},
        {"linux", "\x1b[[A", "\x1b", "\x1b[21~"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        Terminal t;
        t.term = c.term;
        t.bold_is_bright = std::string(c.term) == "linux";
        auto p = start_menu(t);
        // Ctrl+C is a key like any other, as on the PC: the menu carries on.
        p->send("\x03" + c.f1);
        ASSERT_TRUE(p->wait_until([&] { return row_has(*p, 23, "UP/DOWN Move.."); }, kPatience))
            << p->row_text(23);
        // A lone Escape leaves the editor, and the menu is back.
        p->send(c.escape);
        ASSERT_TRUE(p->wait_until([&] { return differences(*p, expected_).empty(); }, kPatience))
            << differences(*p, expected_);
        p->send(c.f10);
        const auto status = p->wait_exit(kPatience);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->code, 0);
    }
}

TEST_F(EndToEnd, F10LeavesTheTitleBarThePromptBelowItAndTheTerminalsModes) {
    auto p = start_menu();
    const std::string title = p->row_text(1);
    p->send("\x1b[21~");
    const auto status = p->wait_exit(kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    // The title bar stays, the rest is wiped, and the prompt will follow at
    // row 4, column 1, in the terminal's own colours.
    EXPECT_EQ(p->row_text(1), title);
    for (int r = 2; r <= 25; ++r) EXPECT_EQ(p->row_text(r), std::string(80, ' ')) << r;
    EXPECT_EQ(p->cursor(), (CursorPos{4, 1}));
    EXPECT_NE(p->output().rfind("\x1b[0m"), std::string::npos);
    // Then the cursor is shown again, by xterm's cnorm.
    EXPECT_EQ(p->output().substr(p->output().rfind("\x1b[0m")), "\x1b[0m\x1b[?12l\x1b[?25h");
    EXPECT_TRUE(p->cursor_visible());
    expect_modes_restored(p->modes());
}

// The signals whose default action ends the process, as signal(7) lists
// them ("Term" and "Core"), and the real-time ones, whose default is to end
// it too.
std::vector<int> signals_that_end_a_process() {
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                SIGPROF, SIGIO,   SIGPWR,    SIGSYS};
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
    return signals;
}

std::string signal_name(int sig) {
    if (sig >= SIGRTMIN) return "SIGRTMIN+" + std::to_string(sig - SIGRTMIN);
    return sigabbrev_np(sig);
}

// What the terminal is left with by a signal: its modes as found, the cursor
// shown, the colours the terminal's own, and the ending status the signal's.
void expect_left_by(const PtyHarness& p, const std::optional<ExitStatus>& status, int sig) {
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->signaled);
    EXPECT_EQ(status->signal, sig);
    expect_modes_restored(p.modes());
    EXPECT_TRUE(p.cursor_visible());
    const std::size_t reset = p.output().rfind("\x1b[0m");
    ASSERT_NE(reset, std::string::npos);
    EXPECT_EQ(p.output().substr(reset), "\x1b[0m\x1b[?12l\x1b[?25h");
}

// Waits for a file that a process the program no longer runs makes.
bool appears(const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!testing::exists(name)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        usleep(10000);
    }
    return true;
}

TEST_F(EndToEnd, SignalsRestoreTheTerminal) {
    // No core files from the crash signals.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    for (int sig : signals_that_end_a_process()) {
        SCOPED_TRACE(signal_name(sig) + " on the menu");
        auto p = start_menu();
        p->signal(sig);
        expect_left_by(*p, p->wait_exit(kPatience), sig);
        // The screen stays; the prompt follows at the program's cursor.
        const std::string diff = differences(*p, expected_);
        EXPECT_TRUE(diff.empty() || diff.rfind("cursor ", 0) == 0) << diff;
        EXPECT_EQ(p->cursor(), (CursorPos{expected_.row() + (expected_.col() == 1 ? 0 : 1), 1}));
    }

    // F3's program: a program of the command's own group in the background,
    // which says when it has the hang-up, and in front a job in a group of
    // its own that holds the command's terminal. The terminal's own hang-up
    // would reach only that job and the session's leader.
    const std::string hung_up = dir_.path() + "/hung-up";
    const std::string listening = dir_.path() + "/listening";
    write_executable(
        dir_.path() + "/group",
        "#!/bin/sh\n"
        "(trap ': > hung-up; exit 0' HUP; : > listening; while :; do sleep 1; done) &\n"
        "set -m\n"
        "sh -c 'exec sleep 30'\n");
    set_line(dir_.path() + "/velotar.cfg", 47, "group");
    for (int sig : signals_that_end_a_process()) {
        SCOPED_TRACE(signal_name(sig) + " during a command");
        std::filesystem::remove(hung_up);
        std::filesystem::remove(listening);
        auto p = start_menu();
        p->send("\x1bOR"); // F3
        ASSERT_TRUE(p->wait_until([&] { return testing::exists(listening); }, kPatience));
        p->signal(sig);
        expect_left_by(*p, p->wait_exit(kPatience), sig);
        ASSERT_TRUE(appears(hung_up)) << "the command's group got no hang-up";
    }
}

TEST_F(EndToEnd, AWritePastTheFileSizeLimitIsDiskFullNotADeath) {
    PtyHarness p(program_after(dir_.path(), "ulimit -f 0 &&"));
    ASSERT_TRUE(p.wait_until([&] { return differences(p, expected_).empty(); }, kPatience))
        << differences(p, expected_);
    p.send("\x1b[15~"); // F5: the driver start script cannot be written
    ASSERT_TRUE(p.wait_until([&] { return row_has(p, 5, "Unknown error:  61 "); }, kPatience))
        << p.row_text(5);
    const auto status = p.wait_exit(kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 1);
    expect_modes_restored(p.modes());
    // The script cut short is not left behind to be run by hand.
    EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/runpctnc.bat"));
}

// A second menu in a directory where one runs would lose the first one's
// saves and start the drivers twice on the same port: it is refused before it
// draws anything, and leaves both files as they were.
TEST_F(EndToEnd, ASecondMenuInTheSameDirectoryIsRefused) {
    auto first = start_menu();
    const auto stamp = [&](const std::string& name) {
        struct stat st {};
        ::stat((dir_.path() + "/" + name).c_str(), &st);
        return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
               testing::read_file(dir_.path() + "/" + name);
    };
    const std::string config = stamp("velotar.cfg");
    const std::string parameters = stamp("velotar.dat");

    PtyHarness second(
        through_shell(dir_.path(), "/bin/sh", "'" + kProgram + "' 2>err.txt; echo \"[$?]\""));
    ASSERT_TRUE(second.wait_exit(kPatience));
    EXPECT_EQ(second.output(), "[1]\r\n");
    EXPECT_EQ(testing::read_file(dir_.path() + "/err.txt"),
              "velotar: another VELO-TAR is running in this directory (it holds velotar.lck)\n");
    EXPECT_EQ(stamp("velotar.cfg"), config);
    EXPECT_EQ(stamp("velotar.dat"), parameters);

    // The first one goes on, and once it has ended a menu starts again.
    first->send("\x1b[21~");
    const auto status = first->wait_exit(kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    start_menu();
}

// Something that is no lock file under the lock's name does not let two
// menus in: a link or a pipe is replaced by the lock file, and nothing is
// made where a link points.
TEST_F(EndToEnd, ALinkOrPipeUnderTheLocksNameIsReplacedAndTheSecondMenuRefused) {
    const std::string lock = dir_.path() + "/velotar.lck";
    const std::string outside = dir_.path() + "/outside";
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"a link to nowhere", [&] { ::symlink("outside/made", lock.c_str()); }},
        {"a named pipe", [&] { ::mkfifo(lock.c_str(), 0644); }},
    };
    std::filesystem::create_directory(outside);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(lock);
        c.make();
        auto first = start_menu();
        PtyHarness second(
            through_shell(dir_.path(), "/bin/sh", "'" + kProgram + "' 2>err.txt; echo \"[$?]\""));
        ASSERT_TRUE(second.wait_exit(kPatience));
        EXPECT_EQ(second.output(), "[1]\r\n");
        EXPECT_EQ(testing::read_file(dir_.path() + "/err.txt"),
                  std::string("velotar: ") + kAnotherMenuRuns + "\n");
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(lock)));
        EXPECT_TRUE(std::filesystem::is_empty(outside));
        first->send("\x1b[21~");
        ASSERT_TRUE(first->wait_exit(kPatience));
    }
}

// A directory is never removed: the start says what stands there and ends,
// touching nothing, whichever menu comes first.
TEST_F(EndToEnd, ADirectoryUnderTheLocksNameRefusesEveryStartTouchingNothing) {
    const std::string lock = dir_.path() + "/velotar.lck";
    std::filesystem::remove(lock);
    ASSERT_TRUE(std::filesystem::create_directory(lock));
    std::filesystem::remove(dir_.path() + "/velotar.dat");
    const std::string config = testing::read_file(dir_.path() + "/velotar.cfg");
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        PtyHarness p(
            through_shell(dir_.path(), "/bin/sh", "'" + kProgram + "' 2>err.txt; echo \"[$?]\""));
        ASSERT_TRUE(p.wait_exit(kPatience));
        EXPECT_EQ(p.output(), "[1]\r\n");
        EXPECT_EQ(testing::read_file(dir_.path() + "/err.txt"),
                  "velotar: velotar.lck is a directory, so no menu can hold the lock there\n");
    }
    EXPECT_TRUE(std::filesystem::is_directory(lock));
    EXPECT_EQ(testing::read_file(dir_.path() + "/velotar.cfg"), config);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/velotar.dat"));
}

// The kernel drops the lock with the process that held it.
TEST_F(EndToEnd, AKilledMenuLeavesNoLockBehind) {
    auto first = start_menu();
    first->signal(SIGKILL);
    ASSERT_TRUE(first->wait_exit(kPatience));
    start_menu();
}

// A program the menu runs, and whatever it leaves running, does not hold
// the menu's lock: the next menu could not start while a driver it started
// stayed in the background.
TEST_F(EndToEnd, ACommandTheMenuRunsDoesNotHoldItsLock) {
    write_executable("fds", "#!/bin/sh\nls -l /proc/$$/fd > fds.tmp\nmv fds.tmp fds.txt\n");
    set_line(dir_.path() + "/velotar.cfg", 47, "fds");
    auto p = start_menu();
    p->send("\x1bOR"); // F3
    ASSERT_TRUE(
        p->wait_until([&] { return testing::exists(dir_.path() + "/fds.txt"); }, kPatience));
    const std::string fds = testing::read_file(dir_.path() + "/fds.txt");
    EXPECT_NE(fds.find("/dev/pts/"), std::string::npos) << fds;
    EXPECT_EQ(fds.find("velotar.lck"), std::string::npos) << fds;
}

// Runs the program with its address space limited to kilobytes.
std::unique_ptr<PtyHarness> start_limited(const std::string& dir, int kilobytes,
                                          const std::string& args = "") {
    return std::make_unique<PtyHarness>(
        program_after(dir, "ulimit -v " + std::to_string(kilobytes) + " &&", args));
}

// Whether the program gets as far as its own code in that address space: it
// answers --version. Below that the dynamic loader fails, with exit code 127
// or, where its own first allocations fail, a crash before the program runs.
bool loads_within(const std::string& dir, int kilobytes) {
    auto p = start_limited(dir, kilobytes, " --version");
    const auto status = p->wait_exit(kPatience);
    return status && status->exited && status->code == 0;
}

TEST_F(EndToEnd, RunningOutOfMemoryEndsWithTheMessage) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizers' own memory does not fit in a small address space";
#endif
    // Address spaces from too small to load the program up to enough for its
    // menu, with the default velotar.cfg and with one whose external program
    // line is 32000 bytes long, so that memory also runs out while the file
    // is read. Every run in between must end with the message.
    const std::string config = testing::read_file(dir_.path() + "/velotar.cfg");
    int out_of_memory = 0;
    for (bool long_program_line : {false, true}) {
        if (long_program_line) set_line(dir_.path() + "/velotar.cfg", 47, std::string(32000, 'x'));
        bool menu = false;
        for (int kilobytes = 2048; !menu && kilobytes <= 8192; kilobytes += 32) {
            SCOPED_TRACE(std::to_string(kilobytes) + " kB" +
                         (long_program_line ? ", long line" : ""));
            auto p = start_limited(dir_.path(), kilobytes);
            ASSERT_TRUE(p->wait_until(
                [&] { return !p->running() || differences(*p, expected_).empty(); }, kPatience));
            menu = p->running();
            if (menu) {
                const std::size_t mark = p->mark();
                // F5: a command on a pseudo-terminal, then the start again. No
                // driver is there: the key that the notice waits for first.
                p->send("\x1b[15~");
                ASSERT_TRUE(
                    p->wait_until([&] { return row_has(*p, 25, "press a key"); }, kPatience));
                p->send("x");
                ASSERT_TRUE(p->wait_until(
                    [&] { return !p->since(mark).empty() && differences(*p, expected_).empty(); },
                    kPatience));
                p->send("\x1b[21~");
            }
            const auto status = p->wait_exit(kPatience);
            ASSERT_TRUE(status);
            // Too small even to load the program.
            if (status->exited ? status->code == 127 : !loads_within(dir_.path(), kilobytes))
                continue;
            ASSERT_TRUE(status->exited) << strsignal(status->signal);
            EXPECT_EQ(status->code, menu ? 0 : 1); // F10, or the message
            expect_modes_restored(p->modes());
            if (!menu) {
                bool shown = false;
                for (int r = 1; r <= 25; ++r) shown = shown || row_has(*p, r, "Out of memory");
                EXPECT_TRUE(shown) << p->output();
                ++out_of_memory;
            }
        }
        EXPECT_TRUE(menu);
    }
    EXPECT_GT(out_of_memory, 0);
    testing::write_file(dir_.path() + "/velotar.cfg", config);
}

// The peak resident memory of a process, in kilobytes; 0 when unknown.
long peak_memory_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return 0;
}

TEST_F(EndToEnd, ACommandThatAsksTheTerminalAndNeverReadsLeavesMemoryFlat) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "release build only: the sanitizers hold freed memory back, so the peak "
                    "tells nothing";
#endif
    // For a few seconds, cursor position and device attribute queries as fast
    // as the command can write them, in raw mode and never reading: the
    // answers can only pile up.
    write_executable(dir_.path() + "/flood", "#!/bin/sh\n"
                                             "stty raw -echo\n"
                                             "timeout 3 yes \"$(printf '\\033[6n\\033[c')\"\n"
                                             "printf '\\033[m\\033[2J'\n");
    set_line(dir_.path() + "/velotar.cfg", 47, "flood");
    const ScreenModel menu = expected_main_screen();
    auto p = start(dir_.path());
    ASSERT_TRUE(p->wait_until([&] { return differences(*p, menu).empty(); }, kPatience))
        << differences(*p, menu);
    const long before = peak_memory_kb(p->pid());
    ASSERT_GT(before, 0);
    const std::size_t mark = p->mark();
    p->send(xterm::kF3);
    ASSERT_TRUE(p->wait_until(
        [&] { return p->since(mark).size() > 1000 && differences(*p, menu).empty(); }, 30s))
        << differences(*p, menu);
    // Unbounded, the answers took hundreds of megabytes in those seconds.
    EXPECT_LT(peak_memory_kb(p->pid()) - before, 16 * 1024) << before;
    p->send(xterm::kF10);
    ASSERT_TRUE(p->wait_exit(kPatience));
}

TEST_F(EndToEnd, NothingIsWrittenWhileIdle) {
    auto p = start_menu();
    // The idle menu waits for a key with no time limit: nothing can be
    // written until one comes.
    ASSERT_TRUE(p->settle()) << "the idle menu keeps waking";
    EXPECT_EQ(differences(*p, expected_), "");
    EXPECT_TRUE(p->running());
    p->send("\x1b[21~");
    ASSERT_TRUE(p->wait_exit(kPatience));
}

// Nothing is done blind: behind the size notice every key but F10 is
// dropped, and F10 ends the program at once, from the editor too, saving
// nothing.
TEST_F(EndToEnd, BehindTheSizeNoticeKeysAreDroppedAndF10QuitsAtOnce) {
    auto p = start_menu();
    const auto notice_only = [&](int rows) {
        if (!row_has(*p, 1, "80x24") || !row_has(*p, 1, "(F10 or Esc quits)")) return false;
        for (int r = 2; r <= rows; ++r)
            if (p->row_text(r) != std::string(80, ' ')) return false;
        return !p->cursor_visible() && p->cell_bg_pc(rows, 80) == 0 && p->cell_fg_pc(12, 40) == 7;
    };
    p->resize(23, 80);
    ASSERT_TRUE(p->wait_until([&] { return notice_only(23); }, kPatience)) << p->row_text(1);
    p->send(xterm::kF1 + xterm::kRight + xterm::kRight + "\r");
    ASSERT_TRUE(p->settle());
    p->resize(25, 80);
    ASSERT_TRUE(p->wait_until([&] { return differences(*p, expected_).empty(); }, kPatience))
        << differences(*p, expected_);

    const std::string parameters = read_file(dir_.path() + "/velotar.dat");
    // A value stepped in the editor, not saved yet.
    p->send(xterm::kF1);
    ASSERT_TRUE(p->wait_until([&] { return row_has(*p, 23, "UP/DOWN"); }, kPatience));
    ASSERT_TRUE(p->settle());
    const std::string value = p->row_text(6);
    p->send(xterm::kRight);
    ASSERT_TRUE(p->wait_until([&] { return p->row_text(6) != value; }, kPatience));
    ASSERT_TRUE(p->settle());
    p->resize(23, 80);
    ASSERT_TRUE(p->wait_until([&] { return notice_only(23); }, kPatience)) << p->row_text(1);
    p->send(xterm::kRight + xterm::kF10);
    const auto status = p->wait_exit(kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
    EXPECT_TRUE(row_has(*p, 1, "(F10 or Esc quits)")) << "no wipe";
    EXPECT_EQ(read_file(dir_.path() + "/velotar.dat"), parameters) << "nothing saved";
    EXPECT_TRUE(p->cursor_visible());
    expect_modes_restored(p->modes());
}

// The keys that every terminal passes on leave the notice too, at once and
// with success, as F10 does, whichever dimension is short.
TEST_F(EndToEnd, TheSizeNoticeEndsTheProgramOnEscapeQAndCtrlC) {
    const struct {
        int rows, cols;
        std::string key;
    } cases[] = {{25, 79, "\x1b"}, {23, 80, "q"}, {25, 79, "Q"}, {23, 80, "\x03"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.key));
        Terminal small;
        small.rows = c.rows;
        small.cols = c.cols;
        auto p = start(dir_.path(), small);
        ASSERT_TRUE(p->wait_until([&] { return row_has(*p, 1, "(F10 or Esc quits)"); }, kPatience))
            << p->row_text(1);
        p->send(c.key);
        const auto status = p->wait_exit(kPatience);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, 0);
        EXPECT_TRUE(row_has(*p, 1, "(F10 or Esc quits)")) << "no wipe";
        EXPECT_TRUE(p->cursor_visible());
        expect_modes_restored(p->modes());
    }
}

// A terminal of 24 rows shows the menu from its title bar, in place of the
// notice, black beside it, and the keys work as on 25 rows.
TEST_F(EndToEnd, OnATerminalOf24RowsTheMenuShowsAndWorks) {
    const ScreenModel editor = testing::headless_screen({extended_key(scan::f1)});
    for (const int cols : {80, 100}) {
        SCOPED_TRACE(cols);
        Terminal t;
        t.rows = kRows - 1;
        t.cols = cols;
        auto p = start(dir_.path(), t);
        ASSERT_TRUE(
            p->wait_until([&] { return differences_in_24_rows(*p, expected_).empty(); }, kPatience))
            << differences_in_24_rows(*p, expected_);
        for (int r = 1; r < kRows; ++r)
            for (int c = kCols + 1; c <= cols; ++c)
                ASSERT_EQ(p->cell_bg_pc(r, c), 0) << r << "," << c;
        p->send(xterm::kF1);
        ASSERT_TRUE(
            p->wait_until([&] { return differences_in_24_rows(*p, editor).empty(); }, kPatience))
            << differences_in_24_rows(*p, editor);
        p->send("\x1b");
        ASSERT_TRUE(
            p->wait_until([&] { return differences_in_24_rows(*p, expected_).empty(); }, kPatience))
            << differences_in_24_rows(*p, expected_);
        p->send(xterm::kF10);
        const auto status = p->wait_exit(kPatience);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, 0);
        EXPECT_TRUE(row_has(*p, 1, "VELO-TAR")) << "the title bar stays through the wipe";
    }
}

TEST_F(EndToEnd, StartsOnATooSmallTerminal) {
    Terminal small;
    small.rows = 23;
    auto p = start(dir_.path(), small);
    ASSERT_TRUE(p->wait_until([&] { return row_has(*p, 1, "80x24"); }, kPatience));
    p->resize(30, 100);
    ASSERT_TRUE(p->wait_until([&] { return differences(*p, expected_).empty(); }, kPatience))
        << differences(*p, expected_);
    p->send("\x1b[21~");
    ASSERT_TRUE(p->wait_exit(kPatience));
}

// The pid of the only child of a process.
pid_t child_of(pid_t parent) {
    std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                     "/children");
    pid_t child = -1;
    in >> child;
    return child;
}

TEST_F(EndToEnd, SuspendRestoresAndResumeRepaints) {
    // A shell with job control runs the program, as at a prompt: when the
    // program stops, the shell reads a line, then brings it back with fg.
    const PtyOptions o = through_shell(dir_.path(), "/bin/bash",
                                       "set -m; '" + kProgram + "'; read line; fg >/dev/null");
    PtyHarness p(o);
    ASSERT_TRUE(p.wait_until([&] { return differences(p, expected_).empty(); }, kPatience))
        << differences(p, expected_);
    const pid_t program = child_of(p.pid());
    ASSERT_GT(program, 0);

    kill(program, SIGTSTP);
    ASSERT_TRUE(p.wait_until([&] { return (p.modes().c_lflag & ICANON) != 0; }, kPatience));
    expect_modes_restored(p.modes());
    const std::size_t mark = p.mark();
    p.send("\r"); // the shell's read ends, fg resumes the program
    ASSERT_TRUE(p.wait_until(
        [&] { return (p.modes().c_lflag & ICANON) == 0 && differences(p, expected_).empty(); },
        kPatience))
        << differences(p, expected_);
    EXPECT_GT(p.since(mark).size(), 1000u); // painted anew
    p.send("\x1b[21~");
    const auto status = p.wait_exit(kPatience);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
}

TEST_F(EndToEnd, GreetingsWithoutDelayShowAtOnceAndDoNotWake) {
    // A delay count of 0: the light runs without pausing until Escape. A
    // pseudo-terminal has no lights to show it, so nothing changes that
    // anyone could see, and the program sleeps until a key comes.
    set_line("velotar.cfg", 41, "0");
    const ScreenModel greetings = testing::headless_screen({extended_key(scan::f8)});
    ASSERT_NE(testing::row_text(greetings, 6).find("Version"), std::string::npos);
    auto p = start_menu();
    p->send("\x1b[19~");
    ASSERT_TRUE(p->wait_until([&] { return differences(*p, greetings).empty(); }, kPatience))
        << differences(*p, greetings);
    // Asleep until a key comes, with no time limit: no wake-up.
    ASSERT_TRUE(p->settle()) << "the greetings keep waking the program";
    p->send("\x1b");
    const ScreenModel after = testing::headless_screen({extended_key(scan::f8), kEscapeKey});
    ASSERT_TRUE(p->wait_until([&] { return differences(*p, after).empty(); }, kPatience))
        << differences(*p, after);
    p->send("\x1b[21~");
    ASSERT_TRUE(p->wait_exit(kPatience));
}

TEST_F(EndToEnd, CtrlZSuspendsAndResumeRepaints) {
    for (const auto& c : screens_that_take_keys()) {
        SCOPED_TRACE(c.name);
        const PtyOptions o = through_shell(dir_.path(), "/bin/bash",
                                           "set -m; '" + kProgram + "'; read line; fg >/dev/null");
        PtyHarness p(o);
        ASSERT_TRUE(p.wait_until([&] { return differences(p, expected_).empty(); }, kPatience))
            << differences(p, expected_);
        p.send(c.keys);
        ASSERT_TRUE(p.wait_until([&] { return differences(p, c.screen).empty(); }, kPatience))
            << differences(p, c.screen);
        p.send("\x1a");
        ASSERT_TRUE(p.wait_until([&] { return (p.modes().c_lflag & ICANON) != 0; }, kPatience));
        expect_modes_restored(p.modes());
        const std::size_t mark = p.mark();
        p.send("\r"); // the shell's read ends, fg resumes the program
        ASSERT_TRUE(p.wait_until(
            [&] { return (p.modes().c_lflag & ICANON) == 0 && differences(p, c.screen).empty(); },
            kPatience))
            << differences(p, c.screen);
        EXPECT_GT(p.since(mark).size(), 1000u); // painted anew
    }
}

TEST_F(EndToEnd, TerminalAnswersChangeNothingOnAnyScreen) {
    // Each screen that reads keys gets every answer a terminal sends, then a
    // key whose screen shows whether anything before it was taken as a key:
    // a value stepped in the editor, a command run, the greetings left.
    const struct {
        const char* name;
        std::string to_screen;
        std::vector<std::string> to_screen_keys;
        std::string then;
        std::string then_key;
    } cases[] = {
        {"main menu", "", {}, xterm::kF8, kF8},
        {"editor", xterm::kF1, {kF1}, xterm::kF10, kF10},
        {"greetings", xterm::kF8, {kF8}, "\x1b", kEscape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = start_menu();
        const ScreenModel before = testing::headless_screen(c.to_screen_keys);
        p->send(c.to_screen);
        ASSERT_TRUE(p->wait_until([&] { return differences(*p, before).empty(); }, kPatience))
            << differences(*p, before);
        for (const auto& answer : kTerminalAnswers) p->send(answer.bytes);
        std::vector<std::string> keys = c.to_screen_keys;
        keys.push_back(c.then_key);
        const ScreenModel after = testing::headless_screen(keys);
        p->send(c.then);
        ASSERT_TRUE(p->wait_until([&] { return differences(*p, after).empty(); }, kPatience))
            << differences(*p, after);
    }
}

TEST_F(EndToEnd, TerminalAnswersDoNotReachARunningCommand) {
    // While the drivers run behind the driver-active notice, keys go to them;
    // the terminal's answers do not, while the driver's own query (on its
    // terminal: its output goes to Nul) is answered by the program's
    // emulator.
    write_executable(dir_.path() + "/tfpcx", "#!/bin/sh\nexit 0\n");
    write_executable(dir_.path() + "/pctnc", "#!/bin/bash\n"
                                             "stty raw -echo\n"
                                             "printf '\\033[c' > /dev/tty\n"
                                             ": > started\n"
                                             "IFS= read -r -d x got\n"
                                             "printf '%s' \"$got\" > got.txt\n");
    auto p = start_menu();
    p->send(xterm::kF5);
    const std::string started = dir_.path() + "/started";
    ASSERT_TRUE(p->wait_until([&] { return std::filesystem::exists(started); }, kPatience));
    for (const auto& answer : kTerminalAnswers) p->send(answer.bytes);
    p->send("x");
    const std::string got = dir_.path() + "/got.txt";
    ASSERT_TRUE(p->wait_until(
        [&] { return std::filesystem::exists(got) && differences(*p, expected_).empty(); },
        kPatience))
        << differences(*p, expected_);
    EXPECT_EQ(testing::read_file(got), "\x1b[?1;2c");
    p->send(xterm::kF10);
    ASSERT_TRUE(p->wait_exit(kPatience));
}

TEST_F(EndToEnd, CtrlZSuspendsAlsoBehindAScriptInTheSameJob) {
    // The program's parent is the script, in the program's own process
    // group; the shell that can resume them both is the script's parent.
    const PtyOptions o =
        through_shell(dir_.path(), "/bin/bash",
                      "set -m; sh -c \"'" + kProgram + "'; :\"; read line; fg >/dev/null");
    PtyHarness p(o);
    ASSERT_TRUE(p.wait_until([&] { return differences(p, expected_).empty(); }, kPatience))
        << differences(p, expected_);
    p.send("\x1a");
    ASSERT_TRUE(p.wait_until([&] { return (p.modes().c_lflag & ICANON) != 0; }, kPatience));
    p.send("\r"); // the shell's read ends, fg resumes the job
    ASSERT_TRUE(p.wait_until(
        [&] { return (p.modes().c_lflag & ICANON) == 0 && differences(p, expected_).empty(); },
        kPatience))
        << differences(p, expected_);
}

TEST_F(EndToEnd, CtrlZIsIgnoredWhereNothingCouldResumeTheProgram) {
    const struct {
        const char* name;
        const char* shell;
        std::string script;
    } cases[] = {
        // Its own session, as from a getty or ssh without a shell: the
        // kernel would throw the stop away.
        {"in place of the shell", "/bin/sh", "exec '" + kProgram + "'"},
        {"stops ignored by its starter", "/bin/bash",
         "set -m; trap '' TSTP; '" + kProgram + "'; echo ended"},
    };
    const ScreenModel greetings = testing::headless_screen({kF8});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyHarness p(through_shell(dir_.path(), c.shell, c.script));
        ASSERT_TRUE(p.wait_until([&] { return differences(p, expected_).empty(); }, kPatience))
            << differences(p, expected_);
        const std::size_t mark = p.mark();
        // Typed ahead, as a flood of keys brings them, within the 15 keys the
        // keyboard holds.
        p.send(std::string(10, '\x1a') + xterm::kF8);
        ASSERT_TRUE(p.wait_until([&] { return differences(p, greetings).empty(); }, kPatience))
            << differences(p, greetings);
        // The terminal was never given back: no cut-short mark, no repaint.
        EXPECT_EQ(p.since(mark).find('\x18'), std::string::npos);
        EXPECT_EQ(p.modes().c_lflag & ICANON, 0u);
    }
}

TEST_F(EndToEnd, AHangUpThatSendsNoSignalEndsTheProgramAtOnce) {
    for (const auto& c : screens_that_take_keys()) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir_.path() + "/ended");
        // The terminal's hang-up signals its session leader only, and this
        // one ignores it: the program sees only its terminal gone.
        const PtyOptions o = through_shell(dir_.path(), "/bin/sh",
                                           "trap '' HUP; '" + kProgram + "'; echo $? > ended");
        PtyHarness p(o);
        ASSERT_TRUE(p.wait_until([&] { return differences(p, expected_).empty(); }, kPatience));
        p.send(c.keys);
        ASSERT_TRUE(p.wait_until([&] { return differences(p, c.screen).empty(); }, kPatience))
            << differences(p, c.screen);
        p.hang_up();
        const auto status = p.wait_exit(kPatience);
        ASSERT_TRUE(status) << "still running after the hang-up";
        EXPECT_EQ(testing::read_file(dir_.path() + "/ended"), "1\n"); // not a quit
    }
}

// The terminal's hang-up reaches the program, its session's leader, as its
// signal: it ends by it wherever it is, as the README and velotar(1) say, and
// an edit not saved is dropped, velotar.dat as it was.
TEST_F(EndToEnd, AHangUpEndsTheProgramByItsSignalAndSavesNothing) {
    const std::string parameters = testing::read_file(dir_.path() + "/velotar.dat");
    for (const auto& c : screens_that_take_keys()) {
        SCOPED_TRACE(c.name);
        auto p = start_menu();
        p->send(c.keys);
        ASSERT_TRUE(p->wait_until([&] { return differences(*p, c.screen).empty(); }, kPatience))
            << differences(*p, c.screen);
        if (std::string(c.name) == "editor") {
            // The next value of the first line, shown and not saved.
            const std::size_t mark = p->mark();
            p->send("\x1b[C");
            ASSERT_TRUE(p->wait_until([&] { return p->mark() > mark; }, kPatience));
        }
        p->hang_up();
        const auto status = p->wait_exit(kPatience);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->signaled);
        EXPECT_EQ(status->signal, SIGHUP);
        EXPECT_EQ(testing::read_file(dir_.path() + "/velotar.dat"), parameters);
    }
}

TEST(EndToEndRefusal, TerminalsThatCannotShowTheScreenGetOneLineAndStatusOne) {
    ASSERT_TRUE(std::filesystem::exists(kProgram));
    testing::TempDir dir;
    // Terminfo entries that offer colours and more, yet cannot place the
    // cursor, print on paper, or are named dumb.
    const std::string terminfo = dir.path() + "/terminfo";
    const std::string offers = "am, bce, xenl, colors#256, cols#80, lines#25,\n\tbel=^G, cr=\\r, "
                               "clear=\\E[H\\E[2J, setaf=\\E[3%p1%dm, setab=\\E[4%p1%dm,\n";
    const std::string places = "\tcup=\\E[%i%p1%d;%p2%dH,\n";
    testing::write_file("entries.src", "nocup|a terminal without cursor addressing,\n\t" + offers +
                                           "paper|a printing terminal,\n\thc, " + offers + places +
                                           "dumb|a dumb terminal that claims more,\n\t" + offers +
                                           places);
    ASSERT_EQ(std::system(("tic -x -o '" + terminfo + "' entries.src 2>/dev/null").c_str()), 0);
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> env;
        std::string redirections; // the shell's, after standard error went to the terminal
        const char* cause;
        std::string limit = ""; // a shell's limit for the program
    } cases[] = {
        {"TERM unset", {{"TERM", ""}}, "", "TERM is not set"},
        {"TERM dumb", {{"TERM", "dumb"}}, "", "TERM=dumb"},
        {"no cursor addressing", {{"TERM", "nocup"}, {"TERMINFO", terminfo}}, "", "TERM=nocup"},
        {"a printing terminal", {{"TERM", "paper"}, {"TERMINFO", terminfo}}, "", "TERM=paper"},
        {"TERM dumb whatever its entry offers",
         {{"TERM", "dumb"}, {"TERMINFO", terminfo}},
         "",
         "TERM=dumb"},
        {"input not a terminal",
         {{"TERM", "xterm-256color"}},
         "< /dev/null",
         "standard input is not a terminal"},
        {"output to a file",
         {{"TERM", "xterm-256color"}},
         "> screen.out",
         "standard output is not a terminal"},
        {"output closed", {{"TERM", "xterm-256color"}}, ">&-", "standard output is not a terminal"},
        // Not the overflow's SIGSEGV at the first terminfo look-up.
        {"stack too small",
         {{"TERM", "xterm-256color"}},
         "",
         "velotar: the stack size limit of 64 KiB is too small",
         "ulimit -s 64 && "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyOptions o;
        o.path = "/bin/sh";
        o.args = {"-c", c.limit + "'" + kProgram + "' 2>&1 " + c.redirections + "; echo \"[$?]\""};
        o.working_dir = dir.path();
        o.env = c.env;
        o.env.emplace_back("LANG", "C.UTF-8");
        PtyHarness p(o);
        const auto status = p.wait_exit(kPatience);
        ASSERT_TRUE(status);
        const std::string& out = p.output();
        // One line naming the cause on standard error, a failing status, and
        // nothing drawn or written to disk.
        EXPECT_NE(out.find(c.cause), std::string::npos) << out;
        EXPECT_NE(out.find("[1]"), std::string::npos) << out;
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/velotar.cfg"));
        if (std::filesystem::exists(dir.path() + "/screen.out")) {
            EXPECT_EQ(testing::read_file(dir.path() + "/screen.out"), "");
        }
    }
}

TEST(EndToEndRefusal, WithStandardErrorClosedTheRefusalIsTheStatusAlone) {
    ASSERT_TRUE(std::filesystem::exists(kProgram));
    testing::TempDir dir;
    PtyOptions o;
    o.path = "/bin/sh";
    o.args = {"-c", "'" + kProgram + "' >&- 2>&-; echo \"[$?]\""};
    o.working_dir = dir.path();
    o.env = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
    PtyHarness p(o);
    ASSERT_TRUE(p.wait_exit(kPatience));
    EXPECT_EQ(p.output(), "[1]\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/velotar.cfg"));
}

TEST_F(EndToEnd, TheStackTheProgramAsksForIsEnough) {
    // The menu, the editor, the greetings and a command, on the stack the
    // refusal names as enough.
    PtyHarness p(program_after(dir_.path(), "ulimit -s 256 &&"));
    ASSERT_TRUE(p.wait_until([&] { return differences(p, expected_).empty(); }, kPatience))
        << differences(p, expected_);
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> keys;
    } steps[] = {
        {"editor", "\x1bOP", {extended_key(scan::f1)}},
        {"editor left", "\x1b", {extended_key(scan::f1), kEscapeKey}},
        {"greetings", "\x1b[19~", {extended_key(scan::f1), kEscapeKey, extended_key(scan::f8)}},
        {"greetings left",
         "\x1b",
         {extended_key(scan::f1), kEscapeKey, extended_key(scan::f8), kEscapeKey}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const ScreenModel want = testing::headless_screen(step.keys);
        p.send(step.bytes);
        ASSERT_TRUE(p.wait_until([&] { return differences(p, want).empty(); }, kPatience))
            << differences(p, want);
    }
    // F5: the drivers on a pseudo-terminal, then the start again.
    write_executable(dir_.path() + "/tfpcx", "#!/bin/sh\nexit 0\n");
    write_executable(dir_.path() + "/pctnc", "#!/bin/sh\nexit 0\n");
    const std::size_t mark = p.mark();
    p.send(xterm::kF5);
    ASSERT_TRUE(p.wait_until(
        [&] { return !p.since(mark).empty() && differences(p, expected_).empty(); }, kPatience));
    p.send("\x1b[21~");
    const auto status = p.wait_exit(kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
}

TEST_F(EndToEnd, StandardErrorMayGoAnywhere) {
    // Only the screen and the keys need the terminal.
    const PtyOptions o = through_shell(dir_.path(), "/bin/sh", "'" + kProgram + "' 2>err.log");
    PtyHarness p(o);
    ASSERT_TRUE(p.wait_until([&] { return differences(p, expected_).empty(); }, kPatience))
        << differences(p, expected_);
    p.send("\x1b[21~");
    const auto status = p.wait_exit(kPatience);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(testing::read_file(dir_.path() + "/err.log"), "");
}

} // namespace
} // namespace vt::testing
