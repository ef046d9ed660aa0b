#include "console/terminal/signals.h"

#include "console/terminal/keyboard_leds.h"
#include "console/terminal/output.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace vt::terminal_signals {

namespace {

Setup g_setup;
int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_resumed = 0;
bool g_stops_ignored = false;
// The stop is the suspend key's: the whole process group stops.
volatile sig_atomic_t g_stop_job = 0;

// Two buffers for the leave bytes: the program fills the one not in use and
// then switches, so a handler always finds a whole one.
struct LeaveBuffer {
    char bytes[160];
    std::size_t size = 0;
};
LeaveBuffer g_leave[2];
volatile sig_atomic_t g_leave_current = 0;

// The signals whose default action is not to end the process (signal(7)):
// a child's change, urgent data, a resize, continuing and the four stops.
// Every other signal a handler can take ends the program, the real-time
// ones included.
constexpr int kNotEnding[] = {SIGCHLD, SIGURG,  SIGWINCH, SIGCONT,
                              SIGSTOP, SIGTSTP, SIGTTIN,  SIGTTOU};
// Crash: the program's own fault or a limit it ran into; they dump core.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                 SIGABRT, SIGTRAP, SIGSYS, SIGXCPU};
// Write: what the kernel sends a process whose write went to a closed pipe or
// past the file-size limit.
constexpr int kWriteSignals[] = {SIGPIPE, SIGXFSZ};

// Room for every signal number there is (SIGRTMAX < NSIG).
constexpr std::size_t kMaxHandled = NSIG;
int g_handled[kMaxHandled];
struct sigaction g_previous[kMaxHandled];
std::size_t g_handled_count = 0;
// The signals that end the program through a handler: none of them
// interrupts another's restoring.
sigset_t g_restoring;

// The running command's process group, or 0.
volatile sig_atomic_t g_command_group = 0;

template <std::size_t N> bool among(const int (&signals)[N], int sig) {
    return std::find(std::begin(signals), std::end(signals), sig) != std::end(signals);
}

// Every signal from 1 to SIGRTMAX whose default ends the process and that the
// program does not handle otherwise; sigaction refuses those it cannot take
// (SIGKILL, the C library's own), so those stay out too.
bool ends_through_handler(int sig) {
    return !among(kNotEnding, sig) && !among(kWriteSignals, sig);
}

void wake() {
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
}

void restore_terminal() {
    const int current = g_leave_current;
    // Pairs with the release in set_leave_bytes: the buffer's bytes are read
    // only after the switch that published them.
    std::atomic_signal_fence(std::memory_order_acquire);
    const LeaveBuffer& leave = g_leave[current];
    write_all_signal_safe(g_setup.output_fd, leave.bytes, leave.size);
    if (g_setup.has_modes) tcsetattr(g_setup.input_fd, TCSANOW, &g_setup.saved);
    release_keyboard_leds(g_setup.led_fd);
}

// What the command would get from its terminal closing; the terminal's own
// hang-up reaches only its session's leader and foreground job.
void hang_up_command() {
    const pid_t group = g_command_group;
    if (group <= 0) return;
    kill(-group, SIGHUP);
    kill(-group, SIGCONT);
}

// The terminal put back and the command hung up: what every end by a signal
// does before the signal's own end.
void leave_for_good() {
    restore_terminal();
    hang_up_command();
}

void reenter_raw_mode() {
    if (g_setup.has_modes) tcsetattr(g_setup.input_fd, TCSANOW, &g_setup.raw);
}

void on_ending(int sig) {
    leave_for_good();
    // The handler was reset on entry: the signal, blocked until the handler
    // returns, then ends the process as it would have without one.
    raise(sig);
}

void on_crash(int sig) {
    leave_for_good();
    raise(sig);
}

// A write signal the kernel sent for one of the program's own writes comes
// with the program as its sender: that write then fails with EPIPE or EFBIG,
// which the program reports as the write's error, so the signal is let pass.
// Sent by anyone else, it ends the program as the ending signals do.
void on_write_signal(int sig, siginfo_t* info, void*) {
    if (info != nullptr && info->si_code == SI_USER && info->si_pid == getpid()) return;
    leave_for_good();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig); // delivered as the handler returns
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
    // Stops here until SIGCONT. The rest of the job stops only now, with the
    // terminal given back: a shell that sees its job stop takes the terminal
    // over at once, and a restore after that would stop on SIGTTOU instead.
    if (g_stop_job) {
        g_stop_job = 0;
        kill(0, SIGTSTP);
    } else {
        raise(SIGTSTP);
    }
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

void handle(int sig, struct sigaction sa) {
    sa.sa_mask = g_restoring;
    const std::size_t i = static_cast<std::size_t>(
        std::find(g_handled, g_handled + g_handled_count, sig) - g_handled);
    if (i == g_handled_count) g_handled[i] = sig;
    if (sigaction(sig, &sa, &g_previous[i]) == 0 && i == g_handled_count) ++g_handled_count;
}

void handle(int sig, void (*handler)(int), int flags) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_flags = flags;
    handle(sig, sa);
}

} // namespace

void install(const Setup& setup) {
    g_setup = setup;
    if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
    sigemptyset(&g_restoring);
    for (int s : kWriteSignals) sigaddset(&g_restoring, s);
    for (int s = 1; s <= SIGRTMAX; ++s)
        if (ends_through_handler(s)) sigaddset(&g_restoring, s);
    for (int s = 1; s <= SIGRTMAX; ++s) {
        if (!ends_through_handler(s)) continue;
        if (among(kCrashSignals, s))
            handle(s, on_crash, SA_RESETHAND | SA_NODEFER);
        else
            handle(s, on_ending, SA_RESETHAND);
    }
    for (int s : kWriteSignals) {
        struct sigaction sa {};
        sa.sa_sigaction = on_write_signal;
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        handle(s, sa);
    }
    // Whoever started the program with stops ignored keeps them so: there is
    // nobody to resume it.
    struct sigaction found {};
    g_stops_ignored = sigaction(SIGTSTP, nullptr, &found) == 0 && found.sa_handler == SIG_IGN;
    if (!g_stops_ignored) handle(SIGTSTP, on_stop, SA_RESTART);
    handle(SIGCONT, on_continue, SA_RESTART);
    handle(SIGWINCH, on_resize, SA_RESTART);
}

void uninstall() {
    for (std::size_t i = 0; i < g_handled_count; ++i)
        sigaction(g_handled[i], &g_previous[i], nullptr);
    g_handled_count = 0;
}

void set_leave_bytes(std::string_view bytes) {
    const int next = 1 - g_leave_current;
    LeaveBuffer& b = g_leave[next];
    b.size = std::min(bytes.size(), sizeof b.bytes);
    std::memcpy(b.bytes, bytes.data(), b.size);
    // The buffer is whole before the switch makes it the handlers': without
    // the fence the compiler may move the stores above after it.
    std::atomic_signal_fence(std::memory_order_release);
    g_leave_current = next;
}

void set_command_group(int group) {
    g_command_group = group;
}

bool stops_ignored() {
    return g_stops_ignored;
}

void stop_job() {
    g_stop_job = 1;
    raise(SIGTSTP);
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
