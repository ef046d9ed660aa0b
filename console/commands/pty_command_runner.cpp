#include "console/commands/pty_command_runner.h"

#include "console/commands/command_input.h"
#include "console/commands/vterm_model_writer.h"
#include "console/console.h"
#include "console/process/process_start.h"
#include "console/run_error.h"
#include "console/screen_model.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

extern char** environ;

namespace vt {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The screen is shown at most this often while output streams in, and at
// once when it pauses.
constexpr milliseconds kPresentInterval{10};
// Once keys have come, the key source is asked again after this long, so that
// a lone Escape it holds is delivered when its wait is over.
constexpr milliseconds kKeyRecheck{50};
// After the command has ended, output is read until the pseudo-terminal
// closes; a program it left running that keeps the terminal open ends the
// reading once it has been quiet this long, or after the longer limit.
constexpr milliseconds kQuietAfterExit{200};
constexpr milliseconds kMaxReadAfterExit{2000};
// Without a descriptor for the child's end, it is looked for this often.
constexpr milliseconds kReapInterval{100};
// After a hang-up the command is given this long to end before the program
// goes on without it.
constexpr milliseconds kHangUpGrace{300};
// What the command's terminal is: the emulator speaks xterm's language.
constexpr const char* kTerminalType = "TERM=xterm";

constexpr std::size_t kReadChunk = 16384;
constexpr std::size_t kMaxReadPerTurn = 65536;

int start_failure(int err) {
    return err == EAGAIN || err == ENOMEM ? error_code::out_of_memory
                                          : error_code::illegal_function_call;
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

// The command's process and its pseudo-terminal. Until it has been reaped,
// leaving the scope (the program ending, or a failure elsewhere) hangs the
// terminal up on it.
class Child {
  public:
    using GroupNotice = PtyCommandRunner::GroupNotice;
    Child(const std::string& program, const std::string& line, GroupNotice notice);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    int master() const { return master_; }
    // Readable once the child has ended; -1 where the system has none.
    int exit_fd() const { return reaped_ ? -1 : pidfd_; }
    bool exited() const { return reaped_; }
    // Reaps the child if it has ended (or waits for it). Returns whether it has.
    bool reap(bool wait);
    // Once reaped: its exit status, 128 + the signal's number when a signal
    // ended it.
    int status() const { return status_; }

  private:
    void hang_up();
    void tell_group(pid_t group) const {
        if (notice_ != nullptr) notice_(static_cast<int>(group));
    }

    GroupNotice notice_;
    pid_t pid_ = -1;
    int master_ = -1;
    int pidfd_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

Child::Child(const std::string& program, const std::string& line, GroupNotice notice)
    : notice_(notice) {
    const auto path = resolve_program(program);
    if (!path) throw RunError(error_code::illegal_function_call);
    std::vector<std::string> arg_strings{program, "/C", line};
    std::vector<std::string> env_strings = command_environment();
    std::vector<char*> argv = pointers(arg_strings);
    std::vector<char*> envp = pointers(env_strings);

    ExecErrorPipe exec_error;
    if (exec_error.error() != 0) throw RunError(start_failure(exec_error.error()));
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kCols;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw RunError(start_failure(errno));
    if (pid_ == 0) exec_child(path->c_str(), argv.data(), envp.data(), exec_error);
    // forkpty made the child the leader of its own session and group.
    tell_group(pid_);

    if (const int err = exec_error.wait_for_exec(); err != 0) {
        reap(true);
        close(master_);
        master_ = -1;
        throw RunError(start_failure(err));
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

Child::~Child() {
    if (!reaped_ && pid_ > 0) hang_up();
    if (master_ >= 0) close(master_);
    if (pidfd_ >= 0) close(pidfd_);
}

void Child::hang_up() {
    // What a terminal's hang-up gives its programs: SIGHUP (and SIGCONT, for
    // one that is stopped) to the command's process group, and the terminal
    // gone. Whatever ignores it, such as a driver meant to stay resident, is
    // left running.
    kill(-pid_, SIGHUP);
    kill(-pid_, SIGCONT);
    close(master_);
    master_ = -1;
    const auto until = Clock::now() + kHangUpGrace;
    while (!reap(false)) {
        const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
        if (left <= 0) return;
        pollfd p{pidfd_, POLLIN, 0};
        if (pidfd_ < 0 || poll(&p, 1, static_cast<int>(std::min<long long>(left, 10))) < 0)
            usleep(10000);
    }
}

bool Child::reap(bool wait) {
    if (reaped_) return true;
    int status = 0;
    // The number may be another process's once reaped.
    tell_group(0);
    for (;;) {
        const pid_t r = waitpid(pid_, &status, wait ? 0 : WNOHANG);
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) tell_group(pid_);
        // ECHILD: someone else reaped it (SIGCHLD ignored); it has ended, how
        // is not known.
        if (r == pid_ || r < 0) reaped_ = true;
        if (r == pid_ && WIFEXITED(status)) status_ = WEXITSTATUS(status);
        if (r == pid_ && WIFSIGNALED(status)) status_ = 128 + WTERMSIG(status);
        return reaped_;
    }
}

// Runs the command's session: output onto the model, keys to the command.
// It sleeps until the terminal has output or room for input, a key comes,
// a signal asks for attention or the command ends: a silent command costs
// no wake-ups at all.
class Session {
  public:
    Session(Child& child, VtermModelWriter& writer, ScreenModel& model, Display& display,
            KeySource& keys, int input_fd, int wake_fd)
        : child_(child), writer_(writer), model_(model), display_(display), keys_(keys),
          input_fd_(input_fd), wake_fd_(wake_fd) {}

    void run();

  private:
    // Milliseconds until something is due, -1 for nothing.
    int poll_timeout(Clock::time_point now) const;
    // Reads what output there is. Returns false once the terminal has closed.
    bool read_output();
    void forward_keys(bool input_came);
    void write_input();
    void present();

    Child& child_;
    VtermModelWriter& writer_;
    ScreenModel& model_;
    Display& display_;
    KeySource& keys_;
    int input_fd_;
    int wake_fd_;
    // Keys and answers for the command, bounded however long it does not read.
    CommandInput input_;
    bool dirty_ = false;
    bool output_came_ = false;
    // Keys are still queued in the key source, held back while input_ is full.
    bool keys_waiting_ = false;
    std::optional<Clock::time_point> key_recheck_;
    Clock::time_point last_present_{};
    Clock::time_point last_output_{};
    Clock::time_point exited_at_{};
};

int Session::poll_timeout(Clock::time_point now) const {
    std::optional<Clock::time_point> until;
    const auto sooner = [&](Clock::time_point t) {
        if (!until || t < *until) until = t;
    };
    if (dirty_) sooner(last_present_ + kPresentInterval);
    if (key_recheck_) sooner(*key_recheck_);
    if (child_.exited())
        sooner(std::min(last_output_ + kQuietAfterExit, exited_at_ + kMaxReadAfterExit));
    else if (child_.exit_fd() < 0)
        sooner(now + kReapInterval);
    if (!until) return -1;
    const auto wait = std::chrono::ceil<milliseconds>(*until - now).count();
    return static_cast<int>(std::clamp<long long>(wait, 0, kMaxReadAfterExit.count()));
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
        last_output_ = Clock::now();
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
        input_.add_key(writer_.take_input());
    }
    if (!input_.has_room_for_key()) keys_waiting_ = true;
    const auto now = Clock::now();
    if (input_came)
        key_recheck_ = now + kKeyRecheck;
    else if (key_recheck_ && now >= *key_recheck_)
        key_recheck_.reset();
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
    last_present_ = Clock::now();
    dirty_ = false;
}

void Session::run() {
    for (;;) {
        // Keys are read only while the terminal takes them; a hang-up of the
        // keyboard is seen all the same.
        const bool want_keys = input_.has_room_for_key();
        pollfd fds[4] = {
            {child_.master(), static_cast<short>(POLLIN | (input_.empty() ? 0 : POLLOUT)), 0},
            {input_fd_, static_cast<short>(want_keys ? POLLIN : 0), 0},
            {wake_fd_, POLLIN, 0},
            {child_.exit_fd(), POLLIN, 0},
        };
        const int ready = poll(fds, 4, poll_timeout(Clock::now()));
        if (ready < 0 && errno != EINTR) throw RunError(code_from_errno(errno));
        // No key can come again: the program ends, and the command with it.
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) throw ProgramEnd{ExitStatus::failure};
        // A resize or a resume: showing the screen attends to it.
        if (fds[2].revents & POLLIN) present();

        output_came_ = false;
        if (!read_output()) break;
        const bool input_came = want_keys && fds[1].revents != 0;
        const bool recheck_due = key_recheck_ && Clock::now() >= *key_recheck_;
        if (input_came || recheck_due || (keys_waiting_ && want_keys)) forward_keys(input_came);
        write_input();
        if (dirty_ && (!output_came_ || Clock::now() - last_present_ >= kPresentInterval))
            present();

        if (!child_.exited()) {
            if ((fds[3].revents || child_.exit_fd() < 0) && child_.reap(false))
                exited_at_ = Clock::now();
        } else {
            // Something the command started still holds the terminal open.
            const auto t = Clock::now();
            if (t - last_output_ >= kQuietAfterExit || t - exited_at_ >= kMaxReadAfterExit) break;
        }
    }
    if (dirty_) present();
}

} // namespace

PtyCommandRunner::PtyCommandRunner(Display& display, KeySource& keys, int input_fd, int wake_fd,
                                   std::string interpreter_path)
    : display_(display), keys_(keys), input_fd_(input_fd), wake_fd_(wake_fd),
      interpreter_path_(std::move(interpreter_path)) {}

PtyCommandRunner::PtyCommandRunner(Display& display, KeySource& keys, int input_fd, int wake_fd)
    : display_(display), keys_(keys), input_fd_(input_fd), wake_fd_(wake_fd) {}

const std::string& PtyCommandRunner::interpreter_path() {
    if (!interpreter_path_) interpreter_path_ = default_interpreter_path();
    return *interpreter_path_;
}

int PtyCommandRunner::run(const std::string& line, ScreenModel& model) {
    const char* comspec = std::getenv("COMSPEC");
    const std::string program = comspec && *comspec ? comspec : interpreter_path();
    Child child(program, line, group_notice_);
    VtermModelWriter writer(model);
    Session session(child, writer, model, display_, keys_, input_fd_, wake_fd_);
    session.run();
    child.reap(true);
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
