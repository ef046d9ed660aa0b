#include "console/commands/pty_command_runner.h"

#include "console/commands/vterm_model_writer.h"
#include "console/run_error.h"
#include "console/screen_model.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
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
// Keys are asked for at least this often, so that a lone Escape held by the
// key source is delivered when its wait is over.
constexpr milliseconds kKeyPollInterval{20};
// After the command has ended, output is read until the pseudo-terminal
// closes; a program it left running that keeps the terminal open ends the
// reading once it has been quiet this long, or after the longer limit.
constexpr milliseconds kQuietAfterExit{200};
constexpr milliseconds kMaxReadAfterExit{2000};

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
    const char* env = std::getenv("PATH");
    std::string_view path = env ? env : "/usr/local/bin:/usr/bin:/bin";
    for (;;) {
        const std::size_t colon = path.find(':');
        std::string dir(path.substr(0, colon));
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + name;
        if (is_executable_file(candidate)) return candidate;
        if (colon == std::string_view::npos) return std::nullopt;
        path.remove_prefix(colon + 1);
    }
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
[[noreturn]] void exec_child(const char* path, char** argv, char** envp, int report) {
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
    const int err = errno;
    (void)!write(report, &err, sizeof err);
    _exit(127);
}

// The command's process and its pseudo-terminal. Until it has been reaped,
// leaving the scope (by a failure elsewhere) ends it.
class Child {
  public:
    Child(const std::string& program, const std::string& line);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    int master() const { return master_; }
    bool exited() const { return reaped_; }
    // Reaps the child if it has ended (or waits for it). Returns whether it has.
    bool reap(bool wait);

  private:
    pid_t pid_ = -1;
    int master_ = -1;
    bool reaped_ = false;
};

Child::Child(const std::string& program, const std::string& line) {
    const auto path = resolve_program(program);
    if (!path) throw RunError(error_code::illegal_function_call);
    std::vector<std::string> arg_strings{program, "/C", line};
    std::vector<std::string> env_strings = command_environment();
    std::vector<char*> argv = pointers(arg_strings);
    std::vector<char*> envp = pointers(env_strings);

    // A failed exec reports its errno through this pipe; a successful one
    // closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) throw RunError(start_failure(errno));
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kCols;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) {
        const int err = errno;
        close(report[0]);
        close(report[1]);
        throw RunError(start_failure(err));
    }
    if (pid_ == 0) exec_child(path->c_str(), argv.data(), envp.data(), report[1]);

    close(report[1]);
    int err = 0;
    ssize_t n;
    do {
        n = read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n > 0) {
        reap(true);
        close(master_);
        master_ = -1;
        throw RunError(start_failure(err));
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

Child::~Child() {
    if (!reaped_ && pid_ > 0) {
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        reap(true);
    }
    if (master_ >= 0) close(master_);
}

bool Child::reap(bool wait) {
    if (reaped_) return true;
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid_, &status, wait ? 0 : WNOHANG);
        if (r < 0 && errno == EINTR) continue;
        // ECHILD: someone else reaped it (SIGCHLD ignored); it has ended.
        if (r == pid_ || r < 0) reaped_ = true;
        return reaped_;
    }
}

// Runs the command's session: output onto the model, keys to the command.
class Session {
  public:
    Session(Child& child, VtermModelWriter& writer, ScreenModel& model, Display& display,
            KeySource& keys, int input_fd)
        : child_(child), writer_(writer), model_(model), display_(display), keys_(keys),
          input_fd_(input_fd) {}

    void run();

  private:
    int poll_timeout(Clock::time_point now) const;
    // Reads what output there is. Returns false once the terminal has closed.
    bool read_output();
    void forward_keys();
    void write_input();

    Child& child_;
    VtermModelWriter& writer_;
    ScreenModel& model_;
    Display& display_;
    KeySource& keys_;
    int input_fd_;
    std::string input_;
    bool dirty_ = false;
    bool output_came_ = false;
    Clock::time_point last_present_{};
    Clock::time_point last_key_poll_{};
    Clock::time_point last_output_{};
    Clock::time_point exited_at_{};
};

int Session::poll_timeout(Clock::time_point now) const {
    auto until = last_key_poll_ + kKeyPollInterval;
    if (dirty_) until = std::min(until, last_present_ + kPresentInterval);
    const auto wait = std::chrono::duration_cast<milliseconds>(until - now).count();
    return static_cast<int>(std::clamp<long long>(wait, 0, kKeyPollInterval.count()));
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
        // Answers to the command's queries go back at once.
        input_ += writer_.take_input();
    }
    return open;
}

void Session::forward_keys() {
    for (std::string key = keys_.poll(); !key.empty(); key = keys_.poll()) writer_.press(key);
    input_ += writer_.take_input();
    last_key_poll_ = Clock::now();
}

void Session::write_input() {
    while (!input_.empty()) {
        const ssize_t n = write(child_.master(), input_.data(), input_.size());
        if (n > 0) {
            input_.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return; // the command reads slower than keys come
        input_.clear();                       // the terminal is gone
    }
}

void Session::run() {
    bool input_open = input_fd_ >= 0;
    for (;;) {
        pollfd fds[2] = {{child_.master(), POLLIN, 0}, {input_fd_, POLLIN, 0}};
        if (!input_.empty()) fds[0].events |= POLLOUT;
        const int ready = poll(fds, input_open ? 2 : 1, poll_timeout(Clock::now()));
        if (ready < 0 && errno != EINTR) throw RunError(code_from_errno(errno));

        output_came_ = false;
        if (!read_output()) break;
        if (input_open && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))) input_open = false;
        const auto now = Clock::now();
        if ((input_open && (fds[1].revents & POLLIN)) || now - last_key_poll_ >= kKeyPollInterval)
            forward_keys();
        write_input();
        if (dirty_ && (!output_came_ || Clock::now() - last_present_ >= kPresentInterval)) {
            display_.present(model_);
            last_present_ = Clock::now();
            dirty_ = false;
        }

        if (!child_.exited()) {
            if (child_.reap(false)) exited_at_ = Clock::now();
        } else {
            // Something the command started still holds the terminal open.
            const auto t = Clock::now();
            if (t - last_output_ >= kQuietAfterExit || t - exited_at_ >= kMaxReadAfterExit) break;
        }
    }
    if (dirty_) display_.present(model_);
}

} // namespace

PtyCommandRunner::PtyCommandRunner(Display& display, KeySource& keys, int input_fd,
                                   std::string interpreter_path)
    : display_(display), keys_(keys), input_fd_(input_fd),
      interpreter_path_(std::move(interpreter_path)) {}

void PtyCommandRunner::run(const std::string& line, ScreenModel& model) {
    const char* comspec = std::getenv("COMSPEC");
    const std::string program = comspec && *comspec ? comspec : interpreter_path_;
    Child child(program, line);
    VtermModelWriter writer(model);
    Session session(child, writer, model, display_, keys_, input_fd_);
    session.run();
    child.reap(true);
    writer.finish();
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
