#include "console/commands/pty_command_runner.h"

#include "console/command_status.h"
#include "console/commands/command_input.h"
#include "console/commands/reading_after_exit.h"
#include "console/commands/vterm_model_writer.h"
#include "console/console.h"
#include "console/process/process_start.h"
#include "console/run_error.h"
#include "console/screen_model.h"
#include "console/unique_fd.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

extern char** environ;

namespace vt {

namespace {

// The screen is shown at most this often while output streams in, and at
// once when it pauses.
constexpr Micros kPresentInterval = 10'000;
// Once keys have come, the key source is asked again after this long, so that
// a lone Escape it holds is delivered when its wait is over.
constexpr Micros kKeyRecheck = 50'000;
// Without a descriptor for the child's stop or end, it is looked at this
// often.
constexpr Micros kReapInterval = 100'000;
// After a hang-up the command is given this long to end before the program
// goes on without it.
constexpr Micros kHangUpGrace = 300'000;
// A terminal mostly closes as its command ends: the end is awaited this long
// before the keyboard is served without a terminal, so that keys typed ahead
// are left for the menu rather than read for a command that is gone.
constexpr Micros kEndAfterClose = 50'000;
// What the command's terminal is: the emulator speaks xterm's language.
constexpr const char* kTerminalType = "TERM=xterm";

constexpr std::size_t kReadChunk = 16384;
constexpr std::size_t kMaxReadPerTurn = 65536;

// Why the interpreter could not be started, from the errno of the step that
// failed: memory is the PC's "Out of memory"; anything else is told to the
// operator by name.
[[noreturn]] void fail_start(const std::string& program, int err) {
    if (err == EAGAIN || err == ENOMEM) throw RunError(error_code::out_of_memory);
    throw InterpreterNotStarted(program, err == ENOENT || err == ENOTDIR
                                             ? CommandFailure::program_not_found
                                             : CommandFailure::program_not_startable);
}

bool is_executable_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A program named without a directory is looked for along PATH here, before
// anything is started, so that exec never falls back to a shell.
std::optional<std::string> resolve_program(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    for (const std::string& folder : path_folders()) {
        std::string candidate = folder + "/" + name;
        if (is_executable_file(candidate)) return candidate;
    }
    return std::nullopt;
}

// The program's environment with the terminal type of the emulator; the
// outer terminal's size variables would be wrong on an 80x25 terminal.
std::vector<std::string> command_environment() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view var = *e;
        if (var.starts_with("TERM=") || var.starts_with("COLUMNS=") || var.starts_with("LINES="))
            continue;
        env.emplace_back(var);
    }
    env.emplace_back(kTerminalType);
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_child(const char* path, char** argv, char** envp,
                             const ExecErrorPipe& exec_error) {
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        modes.c_iflag |= IUTF8;
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }
    // The program's own descriptors (the outer terminal among them) stay
    // with the program.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
        for (int fd = 3; fd < 1024; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    execve(path, argv, envp);
    exec_error.report_and_exit(errno);
}

// SIGCHLD as a descriptor for as long as a command runs, so that its stop
// (which no other descriptor tells) wakes the loop. The signal is blocked
// from before the fork, so that none is lost, to the end; the command starts
// with nothing blocked. The descriptor is opened once the command has
// started, where it cannot take one that the start needs; where none can be
// had, fd() is -1.
class ChildSignal {
  public:
    ChildSignal() {
        sigemptyset(&child_);
        sigaddset(&child_, SIGCHLD);
        blocked_ = pthread_sigmask(SIG_BLOCK, &child_, &before_) == 0;
    }
    ~ChildSignal() {
        if (fd_) {
            drain();
            fd_.reset();
        }
        if (blocked_) pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    ChildSignal(const ChildSignal&) = delete;
    ChildSignal& operator=(const ChildSignal&) = delete;

    void open() {
        if (blocked_) fd_.reset(signalfd(-1, &child_, SFD_NONBLOCK | SFD_CLOEXEC));
    }
    int fd() const { return fd_.get(); }
    void drain() {
        signalfd_siginfo info;
        while (fd_ && read(fd_.get(), &info, sizeof info) > 0) {
        }
    }

  private:
    sigset_t child_{};
    sigset_t before_{};
    bool blocked_ = false;
    UniqueFd fd_;
};

// The command's process and its pseudo-terminal. Until it has been reaped,
// leaving the scope (the program ending, or a failure elsewhere) hangs the
// terminal up on it.
class Child {
  public:
    using GroupNotice = PtyCommandRunner::GroupNotice;
    Child(const std::string& program, const std::string& line, Clock& clock, GroupNotice notice);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    int master() const { return master_.get(); }
    // Readable once the child has ended; -1 where the system has none.
    int exit_fd() const { return reaped_ ? -1 : pidfd_.get(); }
    // Readable once the child has stopped or ended; -1 where there is none.
    int change_fd() const { return reaped_ ? -1 : signal_.fd(); }
    // Without both descriptors the child is looked at every kReapInterval.
    bool needs_looking() const { return !reaped_ && (!pidfd_ || signal_.fd() < 0); }
    bool exited() const { return reaped_; }
    // Reaps the child if it has ended, continues it (and its process group)
    // if it has stopped. Returns whether it has ended.
    bool look();
    // Sends sig to the process group in the foreground of the child's
    // terminal, as its terminal does for a key.
    void signal_foreground(int sig) const;
    // Once reaped: its exit status, 128 + the signal's number when a signal
    // ended it.
    int status() const { return status_; }

  private:
    void hang_up();
    void tell_group(pid_t group) const {
        if (notice_ != nullptr) notice_(static_cast<int>(group));
    }

    Clock& clock_;
    GroupNotice notice_;
    ChildSignal signal_;
    pid_t pid_ = -1;
    UniqueFd master_;
    UniqueFd pidfd_;
    bool reaped_ = false;
    int status_ = 0;
};

Child::Child(const std::string& program, const std::string& line, Clock& clock, GroupNotice notice)
    : clock_(clock), notice_(notice) {
    const auto path = resolve_program(program);
    if (!path) fail_start(program, ENOENT);
    std::vector<std::string> arg_strings{program, "/C", line};
    std::vector<std::string> env_strings = command_environment();
    std::vector<char*> argv = pointers(arg_strings);
    std::vector<char*> envp = pointers(env_strings);

    ExecErrorPipe exec_error;
    if (exec_error.error() != 0) fail_start(program, exec_error.error());
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kCols;
    int master = -1;
    pid_ = forkpty(&master, nullptr, nullptr, &size);
    if (pid_ < 0) fail_start(program, errno);
    if (pid_ == 0) exec_child(path->c_str(), argv.data(), envp.data(), exec_error);
    master_.reset(master);
    // forkpty made the child the leader of its own session and group.
    tell_group(pid_);

    if (const int err = exec_error.wait_for_exec(); err != 0) {
        tell_group(0);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        master_.reset();
        fail_start(program, err);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    pidfd_.reset(static_cast<int>(syscall(SYS_pidfd_open, pid_, 0)));
    signal_.open();
}

Child::~Child() {
    if (!reaped_ && pid_ > 0) hang_up();
}

void Child::hang_up() {
    // What a terminal's hang-up gives its programs: SIGHUP (and SIGCONT, for
    // one that is stopped) to the command's process group, and the terminal
    // gone. Whatever ignores it, such as a driver meant to stay resident, is
    // left running.
    kill(-pid_, SIGHUP);
    kill(-pid_, SIGCONT);
    master_.reset();
    const Micros until = clock_.now() + kHangUpGrace;
    while (!look()) {
        const Micros left = until - clock_.now();
        if (left <= 0) return;
        const int wait = static_cast<int>(std::min<Micros>((left + 999) / 1000, 10));
        pollfd p{pidfd_.get(), POLLIN, 0};
        if (!pidfd_ || poll(&p, 1, wait) < 0) usleep(10000);
    }
}

bool Child::look() {
    signal_.drain();
    while (!reaped_) {
        int status = 0;
        // The number may be another process's once reaped.
        tell_group(0);
        const pid_t r = waitpid(pid_, &status, WNOHANG | WUNTRACED);
        if (r < 0 && errno == EINTR) continue;
        if (r == 0 || (r == pid_ && WIFSTOPPED(status))) tell_group(pid_);
        if (r == 0) break; // running
        if (r == pid_ && WIFSTOPPED(status)) {
            kill(-pid_, SIGCONT);
            continue;
        }
        // ECHILD: someone else reaped it (SIGCHLD ignored); it has ended, how
        // is not known.
        reaped_ = true;
        if (r == pid_ && WIFEXITED(status)) status_ = WEXITSTATUS(status);
        if (r == pid_ && WIFSIGNALED(status)) status_ = 128 + WTERMSIG(status);
    }
    return reaped_;
}

void Child::signal_foreground(int sig) const {
    const pid_t group = master_ ? tcgetpgrp(master_.get()) : -1;
    kill(group > 0 ? -group : -pid_, sig);
}

// Runs the command's session: output onto the model, keys to the command.
// It sleeps until the terminal has output or room for input, a key comes,
// a signal asks for attention or the command stops or ends: a silent command
// costs no wake-ups at all. It ends once the command has ended and its
// terminal has closed, or been read for long enough after the end.
class Session {
  public:
    Session(Child& child, VtermModelWriter& writer, ScreenModel& model, Display& display,
            KeySource& keys, Clock& clock, int input_fd, int wake_fd)
        : child_(child), writer_(writer), model_(model), display_(display), keys_(keys),
          clock_(clock), input_fd_(input_fd), wake_fd_(wake_fd) {}

    void run();

  private:
    bool over(Micros now) const;
    // Whether keys are read: while the terminal is open, and once a command
    // that closed it has not ended within kEndAfterClose.
    bool serving_keys(Micros now) const;
    // Milliseconds until something is due, -1 for nothing.
    int poll_timeout(Micros now) const;
    // Reads what output there is. Returns false once the terminal has closed.
    bool read_output();
    void forward_keys(bool input_came);
    // A key for a command that has closed its terminal: only the keys that
    // signal reach it, as its terminal would have sent them.
    void key_without_terminal(std::string_view bytes);
    void write_input();
    void present();

    Child& child_;
    VtermModelWriter& writer_;
    ScreenModel& model_;
    Display& display_;
    KeySource& keys_;
    Clock& clock_;
    int input_fd_;
    int wake_fd_;
    // Keys and answers for the command, bounded however long it does not read.
    CommandInput input_;
    ReadingAfterExit after_exit_;
    // Every holder of the command's terminal has closed it: no output can
    // come, and no key can be read.
    bool terminal_closed_ = false;
    Micros closed_at_ = 0;
    bool dirty_ = false;
    bool output_came_ = false;
    // Keys are still queued in the key source, held back while input_ is full.
    bool keys_waiting_ = false;
    std::optional<Micros> key_recheck_;
    Micros last_present_ = 0;
};

bool Session::over(Micros now) const {
    return child_.exited() && (terminal_closed_ || after_exit_.over(now));
}

bool Session::serving_keys(Micros now) const {
    return !terminal_closed_ || now >= closed_at_ + kEndAfterClose;
}

int Session::poll_timeout(Micros now) const {
    std::optional<Micros> until;
    const auto sooner = [&](Micros t) {
        if (!until || t < *until) until = t;
    };
    if (dirty_) sooner(last_present_ + kPresentInterval);
    if (key_recheck_) sooner(*key_recheck_);
    if (const auto end = after_exit_.ends_at()) sooner(*end);
    if (child_.needs_looking()) sooner(now + kReapInterval);
    if (!serving_keys(now)) sooner(closed_at_ + kEndAfterClose);
    if (!until) return -1;
    const Micros wait = std::clamp<Micros>(*until - now, 0, ReadingAfterExit::kLimit);
    return static_cast<int>((wait + 999) / 1000);
}

bool Session::read_output() {
    char buffer[kReadChunk];
    std::size_t total = 0;
    bool open = true;
    while (total < kMaxReadPerTurn) {
        const ssize_t n = read(child_.master(), buffer, sizeof buffer);
        if (n > 0) {
            writer_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
            total += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        open = false; // EOF, or EIO once every holder of the terminal has closed it
        break;
    }
    if (total > 0) {
        dirty_ = true;
        output_came_ = true;
        after_exit_.output(clock_.now());
        // Answers to the command's queries go back at once, as far as they fit.
        input_.add_answers(writer_.take_input());
    }
    return open;
}

void Session::forward_keys(bool input_came) {
    keys_waiting_ = false;
    while (input_.has_room_for_key()) {
        const std::string key = keys_.poll();
        if (key.empty()) break;
        writer_.press(key);
        if (terminal_closed_)
            key_without_terminal(writer_.take_input());
        else
            input_.add_key(writer_.take_input());
    }
    if (!input_.has_room_for_key()) keys_waiting_ = true;
    const Micros now = clock_.now();
    // Bytes read by this look itself (they came after the wait) may have left
    // the start of a key held: it is looked at again too.
    const bool recheck_over = key_recheck_ && now >= *key_recheck_;
    if (input_came || (keys_.holds_part_of_a_key() && (!key_recheck_ || recheck_over)))
        key_recheck_ = now + kKeyRecheck;
    else if (recheck_over)
        key_recheck_.reset();
}

void Session::key_without_terminal(std::string_view bytes) {
    // The terminal's own interrupt and quit characters.
    if (bytes == "\x03") child_.signal_foreground(SIGINT);
    if (bytes == "\x1c") child_.signal_foreground(SIGQUIT);
}

void Session::write_input() {
    while (!input_.empty()) {
        const std::string_view next = input_.front();
        const ssize_t n = write(child_.master(), next.data(), next.size());
        if (n > 0) {
            input_.written(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return; // the command reads slower than keys come
        input_.clear();                       // the terminal is gone
    }
}

void Session::present() {
    display_.present(model_);
    last_present_ = clock_.now();
    dirty_ = false;
}

void Session::run() {
    while (!over(clock_.now())) {
        // Keys are read only while the terminal takes them; a hang-up of the
        // keyboard is seen all the same. A closed terminal is not watched: it
        // would report its hang-up for ever.
        const bool want_keys = input_.has_room_for_key() && serving_keys(clock_.now());
        const short terminal_events = static_cast<short>(POLLIN | (input_.empty() ? 0 : POLLOUT));
        pollfd fds[5] = {
            {terminal_closed_ ? -1 : child_.master(), terminal_events, 0},
            {input_fd_, static_cast<short>(want_keys ? POLLIN : 0), 0},
            {wake_fd_, POLLIN, 0},
            {child_.exit_fd(), POLLIN, 0},
            {child_.change_fd(), POLLIN, 0},
        };
        const int ready = poll(fds, 5, poll_timeout(clock_.now()));
        if (ready < 0 && errno != EINTR) throw RunError(code_from_errno(errno));
        // No key can come again: the program ends, and the command with it.
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) throw ProgramEnd{ExitStatus::failure};
        // A resize or a resume: showing the screen attends to it.
        if (fds[2].revents & POLLIN) present();

        output_came_ = false;
        if (!terminal_closed_ && !read_output()) {
            terminal_closed_ = true;
            closed_at_ = clock_.now();
            input_.clear();
        }
        const bool input_came = want_keys && fds[1].revents != 0;
        const bool recheck_due = key_recheck_ && clock_.now() >= *key_recheck_;
        if (serving_keys(clock_.now()) &&
            (input_came || recheck_due || (keys_waiting_ && want_keys)))
            forward_keys(input_came);
        if (!terminal_closed_) write_input();
        if (dirty_ && (!output_came_ || clock_.now() - last_present_ >= kPresentInterval))
            present();

        const bool changed = fds[3].revents != 0 || fds[4].revents != 0;
        if (!child_.exited() && (changed || child_.needs_looking()) && child_.look())
            after_exit_.exited(clock_.now());
    }
    if (dirty_) present();
}

} // namespace

PtyCommandRunner::PtyCommandRunner(Display& display, KeySource& keys, Clock& clock, int input_fd,
                                   int wake_fd, std::string interpreter_path)
    : display_(display), keys_(keys), clock_(clock), input_fd_(input_fd), wake_fd_(wake_fd),
      interpreter_path_(std::move(interpreter_path)) {}

PtyCommandRunner::PtyCommandRunner(Display& display, KeySource& keys, Clock& clock, int input_fd,
                                   int wake_fd)
    : display_(display), keys_(keys), clock_(clock), input_fd_(input_fd), wake_fd_(wake_fd) {}

const std::string& PtyCommandRunner::interpreter_path() {
    if (!interpreter_path_) interpreter_path_ = default_interpreter_path();
    return *interpreter_path_;
}

int PtyCommandRunner::run(const std::string& line, ScreenModel& model) {
    const char* comspec = std::getenv("COMSPEC");
    const std::string program = comspec && *comspec ? comspec : interpreter_path();
    Child child(program, line, clock_, group_notice_);
    VtermModelWriter writer(model);
    Session session(child, writer, model, display_, keys_, clock_, input_fd_, wake_fd_);
    session.run();
    writer.finish();
    return child.status();
}

std::string default_interpreter_path() {
    constexpr const char* kName = "velotar-cmd";
    std::vector<char> buffer(4096);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return kName;
    std::string self(buffer.data(), static_cast<std::size_t>(n));
    const std::size_t slash = self.rfind('/');
    if (slash == std::string::npos) return kName;
    const std::string folder = self.substr(0, slash + 1);
    // Beside the program in the build tree; in its libexec folder once
    // installed.
    const std::string beside = folder + kName;
    if (is_executable_file(beside)) return beside;
    const std::string installed = folder + VELOTAR_INTERPRETER_FROM_BIN "/" + kName;
    return is_executable_file(installed) ? installed : beside;
}

} // namespace vt
