// The real program in a real xterm on a display server of the test's own
// (Xvfb), at xterm's default 80x24, driven by real key events (xdotool):
// what the window shows is read back from xterm itself, through its
// print-immediate action bound to a key, not from the program's output.

#include "console/cp437.h"
#include "console/testing/temp_dir.h"
#include "tests/support/screen_differences.h"
#include "tests/support/settings_files.h"
#include "tests/support/shell_quote.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vt::testing {
namespace {

using namespace std::chrono_literals;

const std::string kProgram = VELOTAR_BINARY_DIR "/velotar";
constexpr auto kPatience = 20s;

bool installed(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A program started with the environment given on top of the test's own,
// ended (SIGTERM, then waited for) with the object.
class Child {
  public:
    Child(const std::vector<std::string>& args, const std::vector<std::string>& env,
          int keep_fd = -1) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
            for (int fd = 3; fd < 256; ++fd)
                if (fd != keep_fd) close(fd);
            execvp(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Child() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    // Whether it has ended; it is waited for then.
    bool ended() {
        if (pid_ <= 0) return true;
        if (waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
        pid_ = -1;
        return true;
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

  private:
    pid_t pid_ = -1;
};

// Xvfb on a display number it picks itself; none when it could not start.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]),
                                                 "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
                        std::vector<std::string>{}, fds[1]);
        close(fds[1]);
        // The server writes the number once it takes connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto until = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < until && poll(&p, 1, 100) >= 0) {
            char c;
            if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number.push_back(c);
        }
        close(fds[0]);
        if (number.empty()) return;
        // Said ready is not always ready for every client: the display is
        // taken once it answers one.
        while (std::chrono::steady_clock::now() < until) {
            if (std::system(("DISPLAY=:" + number + " xdotool getdisplaygeometry >/dev/null 2>&1")
                                .c_str()) == 0) {
                name_ = ":" + number;
                return;
            }
            std::this_thread::sleep_for(20ms);
        }
    }
    // ":N", or "" when no server runs.
    const std::string& name() const { return name_; }

  private:
    std::optional<Child> server_;
    std::string name_;
};

// A row as the comparison sees it: ASCII as it is, blanks as blanks, every
// other character as '?' (which glyph a terminal gets for a line or a block
// is the renderer's own test), trailing blanks dropped.
std::string comparable(const std::u32string& row) {
    std::string out;
    for (char32_t c : row) out += c == 0 || c == 0xa0 ? ' ' : c < 0x80 ? char(c) : '?';
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

std::string comparable_row(const ScreenModel& model, int row) {
    std::u32string text;
    for (int col = 1; col <= kCols; ++col) text += cp437_to_unicode(model.at(row, col).ch);
    return comparable(text);
}

std::vector<std::string> comparable_lines(const std::string& utf8) {
    std::vector<std::string> lines;
    std::istringstream in(utf8);
    std::string line;
    while (std::getline(in, line)) {
        std::u32string text;
        std::string_view rest = line;
        while (!rest.empty()) {
            char32_t c = 0;
            const int n = decode_utf8(rest, c);
            text += n > 0 ? c : U'?';
            rest.remove_prefix(n > 0 ? static_cast<std::size_t>(n) : 1);
        }
        lines.push_back(comparable(text));
    }
    return lines;
}

class InXterm {
  public:
    InXterm(const std::string& display, const std::string& dir) : display_(display), dir_(dir) {}

    // Whether xterm ended before the program did: it could not open the
    // display (seen now and then on a busy machine, though the server had
    // answered a client just before).
    bool lost() { return xterm_ && xterm_->ended() && read_file(dir_ + "/velotar.status").empty(); }

    void start() {
        const std::string command =
            shell_quoted(kProgram) + "; echo $? >" + shell_quoted(dir_ + "/velotar.status");
        xterm_.emplace(
            std::vector<std::string>{
                "xterm", "-xrm", "XTerm*printFileImmediate: " + dir_ + "/shown", "-xrm",
                // The visible screen alone, as plain text.
                "XTerm*printOptsImmediate: 1", "-xrm", "XTerm*printModeImmediate: 0", "-xrm",
                "XTerm*printerCommand:", "-xrm",
                "XTerm*VT100.translations: #override <Key>F12: print-immediate()", "-e", "sh", "-c",
                command},
            std::vector<std::string>{
                "DISPLAY=" + display_, "HOME=" + dir_, "LANG=C.UTF-8",
                "LC_ALL=", "LC_CTYPE=", "COLORTERM=", "TMUX=", "STY=", "XENVIRONMENT=/dev/null"});
    }

    // Real key events into xterm's window, once it has the focus.
    bool press(const std::string& key) const {
        const std::string window = xdotool("search --class xterm");
        if (window.empty()) return false;
        // Bounded: a window that never takes the focus fails the press.
        return std::system(("DISPLAY=" + display_ + " timeout 5 xdotool windowfocus --sync " +
                            window.substr(0, window.find('\n')) + " key " + key +
                            " >/dev/null 2>&1")
                               .c_str()) == 0;
    }

    // The lines xterm shows, printed by its own action; none when it printed
    // nothing within a moment.
    std::vector<std::string> shown() const {
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            if (e.path().filename().string().rfind("shown", 0) == 0)
                std::filesystem::remove(e.path());
        if (!press("F12")) return {};
        const auto until = std::chrono::steady_clock::now() + 2s;
        do {
            for (const auto& e : std::filesystem::directory_iterator(dir_)) {
                if (e.path().filename().string().rfind("shown", 0) != 0) continue;
                const std::vector<std::string> lines = comparable_lines(read_file(e.path()));
                if (lines.size() >= kRows - 1) return lines;
            }
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < until);
        return {};
    }

    std::optional<int> wait_exit() const {
        const auto until = std::chrono::steady_clock::now() + kPatience;
        do {
            std::istringstream written(read_file(dir_ + "/velotar.status"));
            int status = -1;
            if (written >> status) return status;
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < until);
        return std::nullopt;
    }

  private:
    std::string xdotool(const std::string& args) const {
        return output_of("DISPLAY=" + display_ + " xdotool " + args + " 2>/dev/null");
    }

    std::string display_;
    std::string dir_;
    std::optional<Child> xterm_;
};

// The differences between the lines xterm printed and rows 1 to 24 of the
// screen; "" when they match.
std::string differences(const std::vector<std::string>& lines, const ScreenModel& want) {
    if (lines.size() != kRows - 1) return std::to_string(lines.size()) + " lines";
    std::string out;
    for (int row = 1; row < kRows; ++row)
        if (lines[std::size_t(row - 1)] != comparable_row(want, row))
            out += "row " + std::to_string(row) + ": '" + lines[std::size_t(row - 1)] + "'\n";
    return out;
}

TEST(InXterm, AtItsDefault80x24TheMenuShowsAndF10Quits) {
    for (const char* tool : {"Xvfb", "xterm", "xdotool"})
        if (!installed(tool))
            GTEST_SKIP() << tool << " is not installed (tools/setup-deps installs it)";
    ASSERT_TRUE(std::filesystem::exists(kProgram));
    const VirtualDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "no display server: Xvfb did not start";
    TempDir dir;
    write_file("velotar.cfg", config_with(kAsShipped, {{cfg::autostart_seconds, "0"},
                                                       {cfg::led_delay, "1"},
                                                       {cfg::scroll_delay, "1"}}));
    const ScreenModel menu = headless_screen();
    InXterm xterm(display.name(), dir.path());
    xterm.start();
    std::string diff = "nothing printed";
    int starts = 1;
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!diff.empty() && std::chrono::steady_clock::now() < until) {
        if (xterm.lost() && starts++ < 3) xterm.start();
        diff = differences(xterm.shown(), menu);
    }
    EXPECT_EQ(diff, "") << "the menu from its title bar";
    ASSERT_TRUE(xterm.press("F10"));
    EXPECT_EQ(xterm.wait_exit(), 0) << "F10 ends the program";
}

} // namespace
} // namespace vt::testing
