#include "console/terminal/signals.h"

#include "console/terminal/keyboard_leds.h"
#include "console/terminal/output.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vt::terminal_signals {

namespace {

Setup g_setup;
int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_resumed = 0;

// Two buffers for the leave bytes: the program fills the one not in use and
// then switches, so a handler always finds a whole one.
struct LeaveBuffer {
    char bytes[160];
    std::size_t size = 0;
};
LeaveBuffer g_leave[2];
volatile sig_atomic_t g_leave_current = 0;

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kAll[] = {SIGTERM, SIGHUP, SIGINT,  SIGQUIT, SIGSEGV, SIGBUS,
                        SIGFPE,  SIGILL, SIGABRT, SIGTSTP, SIGCONT, SIGWINCH};
struct sigaction g_previous[std::size(kAll)];

void wake() {
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
}

void restore_terminal() {
    const LeaveBuffer& leave = g_leave[g_leave_current];
    write_all_signal_safe(g_setup.output_fd, leave.bytes, leave.size);
    if (g_setup.has_modes) tcsetattr(g_setup.input_fd, TCSANOW, &g_setup.saved);
    release_keyboard_leds(g_setup.led_fd);
}

void reenter_raw_mode() {
    if (g_setup.has_modes) tcsetattr(g_setup.input_fd, TCSANOW, &g_setup.raw);
}

void on_ending(int sig) {
    restore_terminal();
    // The handler was reset on entry: the signal, blocked until the handler
    // returns, then ends the process as it would have without one.
    raise(sig);
}

void on_crash(int sig) {
    restore_terminal();
    raise(sig);
}

void on_stop(int) {
    const int saved_errno = errno;
    restore_terminal();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    struct sigaction mine {};
    sigaction(SIGTSTP, &dfl, &mine);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP); // stops here until SIGCONT
    sigaction(SIGTSTP, &mine, nullptr);
    reenter_raw_mode();
    g_resumed = 1;
    wake();
    errno = saved_errno;
}

void on_continue(int) {
    const int saved_errno = errno;
    reenter_raw_mode();
    g_resumed = 1;
    wake();
    errno = saved_errno;
}

void on_resize(int) {
    const int saved_errno = errno;
    g_resized = 1;
    wake();
    errno = saved_errno;
}

void handle(int sig, void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // Signals that restore must not interrupt one another's restoring.
    for (int s : kEndingSignals) sigaddset(&sa.sa_mask, s);
    sa.sa_flags = flags;
    const auto i =
        static_cast<std::size_t>(std::find(std::begin(kAll), std::end(kAll), sig) - kAll);
    sigaction(sig, &sa, &g_previous[i]);
}

} // namespace

void install(const Setup& setup) {
    g_setup = setup;
    if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
    for (int s : kEndingSignals) handle(s, on_ending, SA_RESETHAND);
    for (int s : kCrashSignals) handle(s, on_crash, SA_RESETHAND | SA_NODEFER);
    handle(SIGTSTP, on_stop, SA_RESTART);
    handle(SIGCONT, on_continue, SA_RESTART);
    handle(SIGWINCH, on_resize, SA_RESTART);
}

void uninstall() {
    for (std::size_t i = 0; i < std::size(kAll); ++i) sigaction(kAll[i], &g_previous[i], nullptr);
}

void set_leave_bytes(std::string_view bytes) {
    const int next = 1 - g_leave_current;
    LeaveBuffer& b = g_leave[next];
    b.size = std::min(bytes.size(), sizeof b.bytes);
    std::memcpy(b.bytes, bytes.data(), b.size);
    g_leave_current = next;
}

int wake_fd() {
    return g_pipe[0];
}

void drain_wake() {
    char buffer[64];
    while (g_pipe[0] >= 0 && read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
}

bool take_resize() {
    if (!g_resized) return false;
    g_resized = 0;
    return true;
}

bool take_resume() {
    if (!g_resumed) return false;
    g_resumed = 0;
    return true;
}

} // namespace vt::terminal_signals
