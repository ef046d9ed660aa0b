#pragma once
// Runs a program on a pseudo-terminal and reads its output back through a real
// terminal emulator (libvterm's screen layer), so that tests see the cells,
// colours and cursor a user would see. Rows and columns are counted from 1, as
// in the PC screen model.
//
// The emulator answers no queries unless told to: a program that waits for
// an answer from its terminal hangs here as it would on many real
// pseudo-terminals.

#include "console/testing/process_rest.h"
#include "console/unique_fd.h"

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt::testing {

struct PtyOptions {
    std::string path;
    // argv[1..]; argv[0] is the path.
    std::vector<std::string> args;
    // Added to (or replacing in) the test's own environment.
    std::vector<std::pair<std::string, std::string>> env;
    // Where the child starts; empty: the test's working directory.
    std::string working_dir;
    int rows = 25;
    int cols = 80;
    // Emulate terminals with 8 colours, which show bold as bright.
    bool bold_is_bright = false;
    // A terminal that decodes UTF-8; without it, each byte is a character.
    bool utf8 = true;
    // Answer the program's queries (its cursor's position, say) as the
    // emulated terminal would.
    bool answers = false;
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// How the child ended.
struct ExitStatus {
    bool exited = false; // by exit(); code is valid
    int code = 0;
    bool signaled = false; // by a signal; signal is valid
    int signal = 0;
};

// The cursor, 1-based.
struct CursorPos {
    int row = 1;
    int col = 1;
    friend bool operator==(const CursorPos&, const CursorPos&) = default;
};

// A terminal emulator in the test's own process: bytes in, cells out.
class TerminalEmulator {
  public:
    TerminalEmulator(int rows = 25, int cols = 80, bool bold_is_bright = false, bool utf8 = true);
    ~TerminalEmulator();
    TerminalEmulator(const TerminalEmulator&) = delete;
    TerminalEmulator& operator=(const TerminalEmulator&) = delete;

    void feed(std::string_view bytes);
    void resize(int rows, int cols);
    // What the emulator answered to the queries fed to it since the last call.
    std::string take_answers();

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    // The row as UTF-8 text, trailing blanks kept (cols characters).
    std::string row_text(int row) const;
    // The row as code page 437 bytes ('?' for a character it lacks).
    std::string row_cp437(int row) const;
    // Columns from..to of a row as code page 437 bytes.
    std::string cells_cp437(int row, int from, int to) const;
    char32_t cell_char(int row, int col) const;
    std::optional<std::uint8_t> cell_cp437(int row, int col) const;
    Rgb cell_fg(int row, int col) const;
    Rgb cell_bg(int row, int col) const;
    // The PC colour 0..15 of the cell, when its colour is one of the 16
    // indexed colours or exactly one of the VGA palette's; none for the
    // terminal's default colour or anything else.
    std::optional<int> cell_fg_pc(int row, int col) const;
    std::optional<int> cell_bg_pc(int row, int col) const;
    bool cell_default_fg(int row, int col) const;
    bool cell_default_bg(int row, int col) const;
    bool cell_bold(int row, int col) const;
    bool cell_blink(int row, int col) const;
    bool cell_reverse(int row, int col) const;
    CursorPos cursor() const;
    bool cursor_visible() const { return cursor_visible_; }
    bool alternate_screen_seen() const { return altscreen_seen_; }
    // Lines that scrolled off the top of the screen so far.
    int scrolled_lines() const { return static_cast<int>(history_.size()); }
    // Those lines as UTF-8 text, trailing blanks dropped, oldest first.
    const std::vector<std::string>& history() const { return history_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int rows_;
    int cols_;
    bool cursor_visible_ = true;
    bool altscreen_seen_ = false;
    std::vector<std::string> history_;
};

class PtyHarness {
  public:
    using Clock = std::chrono::steady_clock;

    // Spawns the program; throws std::runtime_error when the pseudo-terminal
    // cannot be made. A program that cannot be executed exits with code 127.
    explicit PtyHarness(PtyOptions options);
    // Kills a child that is still running and reaps it.
    ~PtyHarness();
    PtyHarness(const PtyHarness&) = delete;
    PtyHarness& operator=(const PtyHarness&) = delete;

    pid_t pid() const { return pid_; }
    int master_fd() const { return master_.get(); }

    // Writes bytes to the program's input.
    void send(std::string_view bytes);
    void signal(int sig);
    // Closes the terminal as a terminal that goes away does: the kernel hangs
    // up the program's side, which sends SIGHUP to the session leader only.
    // Nothing is read or written afterwards.
    void hang_up();

    // Reads what output is available, waiting up to timeout for the first of
    // it; feeds it to the emulator. Returns whether any byte came.
    bool pump(std::chrono::milliseconds timeout = std::chrono::milliseconds(0));
    // Pumps output until predicate holds or timeout passes; checks predicate
    // after each chunk. Returns whether it held.
    bool wait_until(const std::function<bool()>& predicate,
                    std::chrono::milliseconds timeout = kPatience);
    // Pumps output until the program has come to rest: every process on the
    // terminal waits with no time limit for something from outside, no key
    // sent is left unread, and all they wrote has been read. From then on
    // nothing more happens until the test does something. Returns whether it
    // came to rest (or ended) within the timeout.
    bool settle(std::chrono::milliseconds timeout = kPatience);

    // ---- the emulated screen ----
    const TerminalEmulator& screen() const { return screen_; }
    int rows() const { return screen_.rows(); }
    int cols() const { return screen_.cols(); }
    std::string row_text(int row) const { return screen_.row_text(row); }
    std::string row_cp437(int row) const { return screen_.row_cp437(row); }
    std::string cells_cp437(int row, int from, int to) const {
        return screen_.cells_cp437(row, from, to);
    }
    char32_t cell_char(int row, int col) const { return screen_.cell_char(row, col); }
    std::optional<std::uint8_t> cell_cp437(int row, int col) const {
        return screen_.cell_cp437(row, col);
    }
    Rgb cell_fg(int row, int col) const { return screen_.cell_fg(row, col); }
    Rgb cell_bg(int row, int col) const { return screen_.cell_bg(row, col); }
    std::optional<int> cell_fg_pc(int row, int col) const { return screen_.cell_fg_pc(row, col); }
    std::optional<int> cell_bg_pc(int row, int col) const { return screen_.cell_bg_pc(row, col); }
    bool cell_default_fg(int row, int col) const { return screen_.cell_default_fg(row, col); }
    bool cell_default_bg(int row, int col) const { return screen_.cell_default_bg(row, col); }
    bool cell_bold(int row, int col) const { return screen_.cell_bold(row, col); }
    bool cell_blink(int row, int col) const { return screen_.cell_blink(row, col); }
    bool cell_reverse(int row, int col) const { return screen_.cell_reverse(row, col); }
    CursorPos cursor() const { return screen_.cursor(); }
    bool cursor_visible() const { return screen_.cursor_visible(); }
    bool alternate_screen_seen() const { return screen_.alternate_screen_seen(); }
    int scrolled_lines() const { return screen_.scrolled_lines(); }
    const std::vector<std::string>& history() const { return screen_.history(); }

    // Resizes the terminal; the kernel sends the program SIGWINCH.
    void resize(int rows, int cols);

    // ---- the child ----
    // Waits for the child to end, pumping output meanwhile. None on timeout.
    std::optional<ExitStatus> wait_exit(std::chrono::milliseconds timeout = kPatience);
    bool running();

    // ---- raw output ----
    const std::string& output() const { return output_; }
    std::size_t mark() const { return output_.size(); }
    std::string since(std::size_t mark) const { return output_.substr(mark); }

    // The terminal modes as the program left them (tcgetattr on the master).
    termios modes() const;

  private:
    void feed(const char* bytes, std::size_t n);
    void reap(int status);
    // Whether a key sent is still waiting for the program to read it.
    bool input_unread() const;

    PtyOptions options_;
    pid_t pid_ = -1;
    UniqueFd master_;
    TerminalEmulator screen_;
    std::string output_;
    std::optional<ExitStatus> exit_;
};

// The VGA palette, PC colour order.
Rgb vga_color(int pc_color);

} // namespace vt::testing
