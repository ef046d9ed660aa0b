/*
 * Starts a program on a pseudo-terminal, collects the bytes it writes and turns them into screen
 * cells with libvterm. Output travels one way: pump reads the master side, feed appends the bytes
 * to the raw record and hands them to the emulator, and the cell queries read the result. Nothing
 * runs in the background, so the screen changes only when a call pumps. The waiting calls
 * therefore alternate between pumping for a short slice and looking at the child's state. Once
 * exit_ is set the child has been reaped, and its pid must not be used again.
 */
#include "console/testing/pty_harness.h"

#include "console/cp437.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace vt::testing {

namespace {

// to_pc looks for an exact match here, so changing a shade also changes which RGB cells are
// reported as a PC colour.
constexpr Rgb kVga[16] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// ANSI colour order (red before blue) to PC order (blue before red).
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Rounds down to whole milliseconds, so 0.4 ms left already counts as none. The clamp matters:
// poll takes a negative timeout as a wait without end.
int ms_left(PtyHarness::Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - PtyHarness::Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

} // namespace

Rgb vga_color(int pc_color) {
    // The mask keeps the index inside the table: 17 gives entry 1.
    return kVga[pc_color & 15];
}

// Keeps libvterm's types out of the header. The screen and the state belong to term and go with
// it, so only term is freed.
struct TerminalEmulator::Impl {
    VTerm* term = nullptr;
    VTermScreen* screen = nullptr;
    VTermState* state = nullptr;
    // libvterm keeps a pointer to this table, so it has to live as long as the terminal does.
    VTermScreenCallbacks callbacks{};
    // The start of a UTF-8 character whose rest has not come yet.
    std::string held;
    bool utf8 = true;
    std::string answers;

    ~Impl() {
        if (term) vterm_free(term);
    }

    // Here user is the TerminalEmulator, while the output callback gets the Impl; the constructor
    // registers each with its own pointer. The alternate-screen flag is only ever set, so it still
    // tells after the program has left that screen.
    static int on_settermprop(VTermProp prop, VTermValue* value, void* user) {
        auto* e = static_cast<TerminalEmulator*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) e->cursor_visible_ = value->boolean != 0;
        if (prop == VTERM_PROP_ALTSCREEN && value->boolean) e->altscreen_seen_ = true;
        return 1;
    }

    static int on_pushline(int cols, const VTermScreenCell* cells, void* user) {
        std::string line;
        for (int c = 0; c < cols; ++c)
            append_utf8(line, cells[c].chars[0] ? static_cast<char32_t>(cells[c].chars[0]) : U' ');
        // On a line of blanks the search gives npos, and npos + 1 wraps to 0, so the whole line is
        // erased. For "ab" and two blanks it gives 1, and erasing starts at 2.
        line.erase(line.find_last_not_of(' ') + 1);
        static_cast<TerminalEmulator*>(user)->history_.push_back(std::move(line));
        return 1;
    }

    // Callers count from 1 and libvterm from 0: row 1, column 1 is its cell 0, 0.
    VTermScreenCell cell(int row, int col) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &c);
        return c;
    }
};

TerminalEmulator::TerminalEmulator(int rows, int cols, bool bold_is_bright, bool utf8)
    : impl_(std::make_unique<Impl>()), rows_(rows), cols_(cols) {
    Impl& e = *impl_;
    e.term = vterm_new(rows_, cols_);
    e.utf8 = utf8;
    vterm_set_utf8(e.term, utf8 ? 1 : 0);
    vterm_output_set_callback(
        e.term,
        [](const char* bytes, size_t n, void* user) {
            static_cast<Impl*>(user)->answers.append(bytes, n);
        },
        &e);
    e.screen = vterm_obtain_screen(e.term);
    e.state = vterm_obtain_state(e.term);
    e.callbacks.settermprop = Impl::on_settermprop;
    e.callbacks.sb_pushline = Impl::on_pushline;
    // libvterm now holds the address of this object and of its Impl, which is why the class cannot
    // be copied.
    vterm_screen_set_callbacks(e.screen, &e.callbacks, this);
    vterm_screen_enable_altscreen(e.screen, 1);
    vterm_screen_reset(e.screen, 1);
    if (bold_is_bright) vterm_state_set_bold_highbright(e.state, 1);
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
TerminalEmulator::~TerminalEmulator() = default;

namespace {

// How many bytes at the end of text start a UTF-8 character that is not
// complete yet.
std::size_t incomplete_tail(std::string_view text) {
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80) continue; // a continuation byte
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

} // namespace

void TerminalEmulator::feed(std::string_view bytes) {
    // A terminal reads its input in pieces that may cut a character in two;
    // this emulator would show each half as a character of its own.
    std::string text = std::move(impl_->held);
    text.append(bytes);
    // Without UTF-8 every byte is a character of its own, so nothing is held back.
    const std::size_t keep = impl_->utf8 ? incomplete_tail(text) : 0;
    // The tail must be copied before the text is cut. Fed "A" and C3, the emulator gets "A" now,
    // and C3 goes in front of the next piece.
    impl_->held = text.substr(text.size() - keep);
    text.resize(text.size() - keep);
    vterm_input_write(impl_->term, text.data(), text.size());
}

std::string TerminalEmulator::take_answers() {
    return std::exchange(impl_->answers, {});
}

void TerminalEmulator::resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(impl_->term, rows, cols);
}

PtyHarness::PtyHarness(PtyOptions options)
    : options_(std::move(options)),
      screen_(options_.rows, options_.cols, options_.bold_is_bright, options_.utf8) {
    // Everything the child needs is built before the fork.
    std::vector<std::string> argv_store{options_.path};
    argv_store.insert(argv_store.end(), options_.args.begin(), options_.args.end());
    // These pointers lead into argv_store, which must not grow or move from here until the fork;
    // the same goes for envp and env_store.
    std::vector<char*> argv;
    for (auto& a : argv_store) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env_store;
    for (char** e = environ; *e; ++e) {
        std::string_view entry(*e);
        // The whole name up to the equals sign is compared, so an option for TERM leaves TERMINFO
        // alone.
        const auto name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [n, v] : options_.env) replaced = replaced || n == name;
        if (!replaced) env_store.emplace_back(entry);
    }
    for (const auto& [n, v] : options_.env) env_store.push_back(n + "=" + v);
    std::vector<char*> envp;
    for (auto& e : env_store) envp.push_back(e.data());
    envp.push_back(nullptr);

    const char* dir = options_.working_dir.empty() ? nullptr : options_.working_dir.c_str();

    winsize size{};
    size.ws_row = static_cast<unsigned short>(options_.rows);
    size.ws_col = static_cast<unsigned short>(options_.cols);
    int master = -1;
    // forkpty makes the child the leader of a new session with this terminal as its controlling
    // one. So pid_ is also the session's id, which settle relies on. Passing the size here lets
    // the child see it from its first query.
    pid_ = forkpty(&master, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
    if (pid_ == 0) {
        // Only a failure gets past execve. _exit ends the child without running the test's exit
        // handlers or flushing its copied stdio buffers a second time.
        if (dir && chdir(dir) != 0) _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    master_.reset(master);
    // With a blocking master, send could get stuck on a full input queue while the child is stuck
    // writing output that nobody reads.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    // Programs started later must not inherit the master: a copy left open would keep the terminal
    // alive after hang_up.
    fcntl(master, F_SETFD, FD_CLOEXEC);
}

PtyHarness::~PtyHarness() {
    // A child already reaped is left alone, as its pid may by now belong to another process.
    // Otherwise waitpid is repeated when a signal interrupts it, so that no zombie stays behind.
    if (!exit_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

// A write may take only part of the bytes, so the rest is tried again.
void PtyHarness::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(master_.get(), bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // The terminal's input is full. Reading the child's output meanwhile lets a child that
            // is blocked on writing get back to reading.
            pump(std::chrono::milliseconds(10));
        } else {
            return; // the child has gone
        }
    }
}

void PtyHarness::signal(int sig) {
    if (!exit_) kill(pid_, sig);
}

void PtyHarness::feed(const char* bytes, std::size_t n) {
    output_.append(bytes, n);
    screen_.feed(std::string_view(bytes, n));
    // Answers are dropped unless asked for: the program must not depend on
    // them.
    const std::string answers = screen_.take_answers();
    if (options_.answers && !answers.empty()) send(answers);
}

// This does not end or reap the child: it may outlive the hang-up, and wait_exit or the destructor
// still has to collect it.
void PtyHarness::hang_up() {
    master_.reset();
}

bool PtyHarness::pump(std::chrono::milliseconds timeout) {
    bool any = false;
    pollfd p{master_.get(), POLLIN, 0};
    int wait_ms = static_cast<int>(timeout.count());
    for (;;) {
        const int r = poll(&p, 1, wait_ms);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return any;
        char buffer[8192];
        const ssize_t n = read(master_.get(), buffer, sizeof buffer);
        if (n <= 0) return any; // EIO: no process holds the terminal any more
        feed(buffer, static_cast<std::size_t>(n));
        any = true;
        // Only the first poll waits. Later rounds take what is already there and return when
        // nothing is left.
        wait_ms = 0;
    }
}

bool PtyHarness::wait_until(const std::function<bool()>& predicate,
                            std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // Output that is already waiting reaches the screen before the first check. As the predicate
    // is tried before the deadline, even a timeout of 0 gets one check.
    pump();
    for (;;) {
        if (predicate()) return true;
        const int left = ms_left(deadline);
        if (left == 0) return false;
        // The slice of at most 50 ms bounds how long a silent child's end can go unnoticed.
        if (!pump(std::chrono::milliseconds(std::min(left, 50)))) {
            // No output: the predicate may still turn on the child's state.
            if (!running()) {
                pump();
                return predicate();
            }
        }
    }
}

bool PtyHarness::input_unread() const {
    // Looking at the program's side moves what is still on its way there
    // into the terminal's input, where it shows; opening it takes nothing
    // from the program.
    char name[128];
    if (ptsname_r(master_.get(), name, sizeof name) != 0) return false;
    // O_NOCTTY keeps this terminal from becoming the test's own controlling terminal.
    const int slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) return false;
    pollfd p{slave, POLLIN, 0};
    const bool unread = poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
    close(slave);
    return unread;
}

bool PtyHarness::settle(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        pump();
        if (!running()) {
            wait_exit(std::chrono::milliseconds(0));
            return true;
        }
        // Being asleep is not enough: a key may have been sent that the program has not woken up
        // for yet. Unread input is ruled out first, then the session is looked at.
        if (!input_unread() && session_at_rest(pid_)) {
            // What they wrote before they came to rest can all be read now.
            pump();
            return true;
        }
        const int left = ms_left(deadline);
        if (left == 0) return false;
        pump(std::chrono::milliseconds(std::min(left, 5)));
    }
}

std::string TerminalEmulator::row_text(int row) const {
    std::string s;
    for (int c = 1; c <= cols_; ++c) append_utf8(s, cell_char(row, c));
    return s;
}

std::string TerminalEmulator::row_cp437(int row) const {
    return cells_cp437(row, 1, cols_);
}

std::string TerminalEmulator::cells_cp437(int row, int from, int to) const {
    std::string s;
    for (int c = from; c <= to; ++c)
        s.push_back(static_cast<char>(cell_cp437(row, c).value_or('?')));
    return s;
}

char32_t TerminalEmulator::cell_char(int row, int col) const {
    const auto c = impl_->cell(row, col);
    // A cell never written holds 0 and reads as a blank. Only the first code point is returned, so
    // combining marks are left out.
    return c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
}

std::optional<std::uint8_t> TerminalEmulator::cell_cp437(int row, int col) const {
    return unicode_to_cp437(cell_char(row, col));
}

namespace {

// The colour is taken by value because libvterm converts it in place. Indexed and default colours
// come out as RGB too.
Rgb to_rgb(const VTermScreen* screen, VTermColor color) {
    vterm_screen_convert_color_to_rgb(screen, &color);
    return Rgb{color.rgb.red, color.rgb.green, color.rgb.blue};
}

std::optional<int> to_pc(VTermColor color, bool is_default) {
    // Asked first, because a default colour carries a value as well, which could be mistaken for a
    // palette entry.
    if (is_default) return std::nullopt;
    if (VTERM_COLOR_IS_INDEXED(&color)) {
        const int i = color.indexed.idx;
        // ANSI 9, bright red, gives 9 % 8 = 1, which maps to 4, plus 8 for bright: PC colour 12.
        // Indexes from 16 up give none, whatever their shade.
        if (i < 16) return kAnsiToPc[i % 8] + (i >= 8 ? 8 : 0);
        return std::nullopt;
    }
    const Rgb rgb{color.rgb.red, color.rgb.green, color.rgb.blue};
    for (int i = 0; i < 16; ++i)
        if (kVga[i] == rgb) return i;
    return std::nullopt;
}

} // namespace

Rgb TerminalEmulator::cell_fg(int row, int col) const {
    return to_rgb(impl_->screen, impl_->cell(row, col).fg);
}
Rgb TerminalEmulator::cell_bg(int row, int col) const {
    return to_rgb(impl_->screen, impl_->cell(row, col).bg);
}
std::optional<int> TerminalEmulator::cell_fg_pc(int row, int col) const {
    const auto c = impl_->cell(row, col);
    // The default mark sits in the cell's own colour value, so it is tested on that and not on a
    // converted RGB.
    return to_pc(c.fg, VTERM_COLOR_IS_DEFAULT_FG(&c.fg));
}
std::optional<int> TerminalEmulator::cell_bg_pc(int row, int col) const {
    const auto c = impl_->cell(row, col);
    return to_pc(c.bg, VTERM_COLOR_IS_DEFAULT_BG(&c.bg));
}
bool TerminalEmulator::cell_default_fg(int row, int col) const {
    const auto c = impl_->cell(row, col);
    return VTERM_COLOR_IS_DEFAULT_FG(&c.fg);
}
bool TerminalEmulator::cell_default_bg(int row, int col) const {
    const auto c = impl_->cell(row, col);
    return VTERM_COLOR_IS_DEFAULT_BG(&c.bg);
}
bool TerminalEmulator::cell_bold(int row, int col) const {
    return impl_->cell(row, col).attrs.bold;
}
bool TerminalEmulator::cell_blink(int row, int col) const {
    return impl_->cell(row, col).attrs.blink;
}
bool TerminalEmulator::cell_reverse(int row, int col) const {
    return impl_->cell(row, col).attrs.reverse;
}

CursorPos TerminalEmulator::cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(impl_->state, &pos);
    return CursorPos{pos.row + 1, pos.col + 1};
}

void PtyHarness::resize(int rows, int cols) {
    // The emulator changes size before the child is told, so what the child draws in response
    // meets a screen of the new size.
    screen_.resize(rows, cols);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    // The kernel sends SIGWINCH to the terminal's foreground process group.
    ioctl(master_.get(), TIOCSWINSZ, &size);
}

// Stores the decoded status, which also marks the child as reaped: exit(3) gives exited with code
// 3, a SIGKILL gives signaled with signal 9.
void PtyHarness::reap(int status) {
    ExitStatus e;
    if (WIFEXITED(status)) {
        e.exited = true;
        e.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        e.signaled = true;
        e.signal = WTERMSIG(status);
    }
    exit_ = e;
}

// Not a plain query: it reaps a child that has ended. waitpid yields a status only once, so it is
// kept in exit_ and later calls answer from there.
bool PtyHarness::running() {
    if (exit_) return false;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        reap(status);
        return false;
    }
    return true;
}

std::optional<ExitStatus> PtyHarness::wait_exit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Checked before the deadline, so a timeout of 0 still reports a child that has already
        // ended. Draining then goes on until 20 ms pass without output.
        if (!running()) {
            // What the child wrote last is still in the terminal's buffer.
            while (pump(std::chrono::milliseconds(20))) {
            }
            return exit_;
        }
        const int left = ms_left(deadline);
        if (left == 0) return std::nullopt;
        pump(std::chrono::milliseconds(std::min(left, 20)));
    }
}

// The master shows the modes the program set on its own side, since both ends share one terminal.
termios PtyHarness::modes() const {
    termios t{};
    tcgetattr(master_.get(), &t);
    return t;
}

} // namespace vt::testing
