// The real program inside a real tmux, on its own server: what tmux holds in
// its pane, read back with capture-pane, must be the program's screen cell by
// cell, characters and colours, with the TERM values people use there. The
// same through GNU screen, and behind mosh, whose server keeps a screen of
// its own and sends its client only what that screen took in.

#include "console/testing/pty_harness.h"
#include "console/testing/temp_dir.h"
#include "tests/support/keys.h"
#include "tests/support/screen_differences.h"
#include "tests/support/settings_files.h"
#include "tests/support/shell_quote.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <vector>

namespace vt::testing {
namespace {

const std::string kProgram = VELOTAR_BINARY_DIR "/velotar";

bool tmux_installed() {
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

// A tmux server of the test's own, with no configuration, ended with the
// test.
class Tmux {
  public:
    // A server of its own for each run: one that is just ending may still
    // hold its socket when the next starts.
    Tmux(const std::string& dir, const std::string& name)
        : socket_(dir + "/tmux-" + name + ".socket") {}
    ~Tmux() { run("kill-server 2>/dev/null"); }

    int run(const std::string& args) const {
        return std::system(
            ("tmux -u -f /dev/null -S " + shell_quoted(socket_) + " " + args).c_str());
    }
    std::string read(const std::string& args) const {
        return output_of("tmux -u -f /dev/null -S " + shell_quoted(socket_) + " " + args);
    }

    // The program in a pane of 80 x rows, with TERM as given. Its exit status
    // goes to dir/velotar.status (one left by an earlier run is removed), and
    // the pane stays when it ends.
    bool start(const std::string& dir, const std::string& term, int rows) {
        status_file_ = dir + "/velotar.status";
        std::filesystem::remove(status_file_);
        const std::string command = "env TERM=" + term +
                                    " LANG=C.UTF-8 LC_ALL= COLORTERM= " + shell_quoted(kProgram) +
                                    "; echo $? >" + shell_quoted(status_file_);
        return run("new-session -d -s p -x 80 -y " + std::to_string(rows) + " -c " +
                   shell_quoted(dir) + " " + shell_quoted(command) +
                   " \\; set-option -w -t p remain-on-exit on") == 0;
    }

    // The program's exit status once it has ended within the patience.
    std::optional<int> wait_exit() const {
        int status = -1;
        if (wait_for([&] { return bool(std::istringstream(read_file(status_file_)) >> status); }))
            return status;
        return std::nullopt;
    }

    void keys(const std::string& names) const { run("send-keys -t p " + names); }

    // The pane as tmux holds it, replayed into an emulator: each line as
    // capture-pane gives it at its own row; the colours carry on from one
    // line into the next, as capture-pane writes them.
    void capture(TerminalEmulator& term) const {
        std::istringstream lines(read("capture-pane -p -e -N -t p"));
        std::string line;
        std::string bytes = "\x1b[0m\x1b[H\x1b[2J";
        for (int row = 1; row <= kRows && std::getline(lines, line); ++row)
            bytes += "\x1b[" + std::to_string(row) + "H" + line;
        std::istringstream cursor(read("display-message -p -t p '#{cursor_y} #{cursor_x}'"));
        int y = 0, x = 0;
        cursor >> y >> x;
        bytes += "\x1b[0m\x1b[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + "H";
        term.feed(bytes);
    }

  private:
    std::string socket_;
    std::string status_file_;
};

// Waits until a pane of rows rows shows the screen (a pane of 24 rows its
// rows 1 to 24); the differences left otherwise.
std::string wait_for_screen(const Tmux& tmux, const ScreenModel& want, int rows) {
    const Frame& cells = want.cells();
    const CursorPos cursor{std::min(want.row(), rows), std::min(want.col(), kCols)};
    std::string diff;
    wait_for([&] {
        TerminalEmulator term(rows, kCols);
        tmux.capture(term);
        diff = view_differences(term, cells, 1, rows, cursor);
        return diff.empty();
    });
    return diff;
}

// Waits until the emulated terminal of rows rows shows the screen (one of 24
// rows its rows 1 to 24); the differences left otherwise.
std::string wait_for_screen(PtyHarness& p, const ScreenModel& want, int rows = kRows) {
    const auto diff = [&] {
        return view_differences(p.screen(), want.cells(), 1, rows,
                                {std::min(want.row(), rows), std::min(want.col(), kCols)});
    };
    p.wait_until([&] { return diff().empty(); }, kPatience);
    return diff();
}

// One walk through the screens: the key that leads to each, as tmux names it
// and as an xterm sends it, and the screen the headless program shows there.
struct Step {
    const char* name;
    const char* tmux_key;
    std::string bytes;
    ScreenModel screen;
};

std::vector<Step> walk() {
    return {
        {"main menu", nullptr, "", headless_screen()},
        {"greetings", "F8", xterm::kF8, headless_screen({kF8})},
        {"after the greetings", "Escape", "\x1b", headless_screen({kF8, kEscape})},
        {"editor", "F1", xterm::kF1, headless_screen({kF8, kEscape, kF1})},
        {"main menu after the editor", "Escape", "\x1b",
         headless_screen({kF8, kEscape, kF1, kEscape})},
    };
}

// In a pane of 25 rows, and of 24 (a window of 25 rows under tmux's status
// line), which shows rows 1 to 24.
TEST(InsideTmux, PaneShowsTheMenuTheGreetingsAndTheEditorCellByCell) {
    if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed (tools/setup-deps installs it)";
    ASSERT_TRUE(std::filesystem::exists(kProgram));
    TempDir dir;
    write_file("velotar.cfg", config_with(kAsShipped, {{cfg::autostart_seconds, "0"},
                                                       {cfg::led_delay, "1"},
                                                       {cfg::scroll_delay, "1"}}));
    const std::vector<Step> steps = walk();
    for (const int rows : {kRows, kRows - 1}) {
        for (const char* term : {"tmux-256color", "xterm-256color"}) {
            SCOPED_TRACE(std::string(term) + " 80x" + std::to_string(rows));
            Tmux tmux(dir.path(), term + std::to_string(rows));
            ASSERT_TRUE(tmux.start(dir.path(), term, rows));
            for (const Step& step : steps) {
                if (step.tmux_key != nullptr) tmux.keys(step.tmux_key);
                EXPECT_EQ(wait_for_screen(tmux, step.screen, rows), "") << step.name;
            }
            tmux.keys("F10");
            EXPECT_EQ(tmux.wait_exit(), 0) << "F10 ends the program";
        }
    }
}

// Where a program is installed, or "".
std::string location_of(const std::string& program) {
    std::string path = output_of("command -v " + program + " 2>/dev/null");
    while (!path.empty() && path.back() == '\n') path.pop_back();
    return path;
}

// The program inside GNU screen, which itself runs on an emulated xterm of 25
// rows, and of 24: what screen draws there must be the program's screen.
TEST(InsideScreen, TerminalShowsTheMenuTheGreetingsAndTheEditorCellByCell) {
    const std::string screen_path = location_of("screen");
    if (screen_path.empty())
        GTEST_SKIP() << "screen is not installed (tools/setup-deps installs it)";
    ASSERT_TRUE(std::filesystem::exists(kProgram));
    TempDir dir;
    write_file("velotar.cfg", config_with(kAsShipped, {{cfg::autostart_seconds, "0"},
                                                       {cfg::led_delay, "1"},
                                                       {cfg::scroll_delay, "1"}}));
    const std::vector<Step> steps = walk();
    const std::string sockets = dir.path() + "/screens";
    std::filesystem::create_directory(sockets);
    std::filesystem::permissions(sockets, std::filesystem::perms::owner_all);
    const struct {
        const char* term;
        const char* colorterm;
        bool bright_by_bold; // 8 colours: the bright ones through bold
    } cases[] = {
        {"screen", "", true},
        {"screen-256color", "truecolor", false},
        // Claims erase with the background colour, which screen does not do.
        {"xterm-256color", "truecolor", false},
    };
    for (const int rows : {kRows, kRows - 1})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.term) + " " + c.colorterm + " 80x" + std::to_string(rows));
            const std::string session = "velotar-test-" + std::to_string(getpid());
            // The session ends with the program; one left by a failure is ended.
            struct Quit {
                std::string command;
                ~Quit() { std::system(command.c_str()); }
            } quit{"SCREENDIR=" + shell_quoted(sockets) + " screen -S " + session +
                   " -X quit >/dev/null 2>&1"};
            PtyOptions o;
            o.path = screen_path;
            o.args = {"-c",
                      "/dev/null",
                      "-S",
                      session,
                      "sh",
                      "-c",
                      std::string("env TERM=") + c.term + " COLORTERM=" + c.colorterm +
                          " LANG=C.UTF-8 LC_ALL= " + shell_quoted(kProgram)};
            o.env = {{"TERM", "xterm-256color"},
                     {"SCREENDIR", sockets},
                     {"LANG", "C.UTF-8"},
                     {"LC_ALL", ""},
                     {"STY", ""},
                     {"TMUX", ""},
                     {"COLORTERM", ""}};
            o.working_dir = dir.path();
            o.bold_is_bright = c.bright_by_bold;
            o.rows = rows;
            PtyHarness p(o);
            for (const Step& step : steps) {
                p.send(step.bytes);
                EXPECT_EQ(wait_for_screen(p, step.screen, rows), "") << step.name;
            }
            p.send(xterm::kF10);
            EXPECT_TRUE(p.wait_exit(kPatience));
        }
}

// A mosh server on the loopback address running the program in dir; ended
// with the test when the program has not ended it.
class MoshServer {
  public:
    MoshServer(const std::string& dir) {
        // mosh-server starts its command in the home directory, and needs a
        // UTF-8 locale; it names the port, the key and its own process.
        const std::string command = "sh -c " + shell_quoted("cd " + shell_quoted(dir) +
                                                            " && exec " + shell_quoted(kProgram));
        const std::string reply =
            output_of("env LANG=C.UTF-8 LC_ALL= LC_CTYPE= TMUX= STY= COLORTERM= "
                      "mosh-server new -i 127.0.0.1 -c 256 -l LANG=C.UTF-8 -- " +
                      command + " 2>&1 </dev/null");
        std::istringstream words(reply);
        std::string word;
        while (words >> word) {
            if (word == "CONNECT") words >> port_ >> key_;
            if (word == "pid") {
                words >> word; // =
                words >> pid_;
            }
        }
        reply_ = reply;
    }
    // The server ends with its command; one that is still running (and is
    // still that server) is ended here.
    ~MoshServer() {
        if (pid_ > 0 && read_file("/proc/" + std::to_string(pid_) + "/comm") == "mosh-server\n")
            kill(pid_, SIGTERM);
    }
    bool started() const { return !port_.empty() && !key_.empty(); }
    const std::string& port() const { return port_; }
    const std::string& key() const { return key_; }
    const std::string& reply() const { return reply_; }

  private:
    std::string port_;
    std::string key_;
    pid_t pid_ = 0;
    std::string reply_;
};

// The program behind mosh: mosh-server, which claims to be an xterm with 256
// colours, and mosh-client on an emulated terminal, which shows the screen
// the server keeps. What the client draws must be the program's screen.
TEST(BehindMosh, ClientShowsTheMenuTheGreetingsTheEditorAndAResizeCellByCell) {
    const std::string client = location_of("mosh-client");
    if (client.empty() || location_of("mosh-server").empty())
        GTEST_SKIP() << "mosh is not installed (tools/setup-deps installs it)";
    ASSERT_TRUE(std::filesystem::exists(kProgram));
    TempDir dir;
    write_file("velotar.cfg", config_with(kAsShipped, {{cfg::autostart_seconds, "0"},
                                                       {cfg::led_delay, "1"},
                                                       {cfg::scroll_delay, "1"}}));
    MoshServer server(dir.path());
    ASSERT_TRUE(server.started()) << server.reply();
    PtyOptions o;
    o.path = client;
    o.args = {"127.0.0.1", server.port()};
    o.env = {{"MOSH_KEY", server.key()},
             {"MOSH_PREDICTION_DISPLAY", "never"},
             {"TERM", "xterm-256color"},
             {"LANG", "C.UTF-8"},
             {"LC_ALL", ""},
             {"LC_CTYPE", ""}};
    o.working_dir = dir.path();
    PtyHarness p(o);
    const std::vector<Step> steps = walk();
    for (const Step& step : steps) {
        p.send(step.bytes);
        EXPECT_EQ(wait_for_screen(p, step.screen), "") << step.name;
    }
    // Too small for a moment: the notice, then the menu again, with nothing
    // of the notice left over.
    p.resize(23, 80);
    EXPECT_TRUE(p.wait_until(
        [&] { return p.row_text(1).find("Please make this terminal") != std::string::npos; },
        kPatience))
        << p.row_text(1);
    p.resize(25, 80);
    EXPECT_EQ(wait_for_screen(p, steps.back().screen), "") << "main menu after a resize";
    p.send(xterm::kF10);
    EXPECT_TRUE(p.wait_exit(kPatience));
}

} // namespace
} // namespace vt::testing
