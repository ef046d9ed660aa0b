// The program on a Unix terminal: the terminal session provides the screen,
// keyboard, clock and keyboard lights, a pseudo-terminal runs the commands.
#include "app/application.h"
#include "app/arguments.h"
#include "app/size_notice.h"
#include "console/commands/pty_command_runner.h"
#include "console/run_error.h"
#include "console/terminal/session.h"
#include "console/terminal/signals.h"
#include "console/text_file.h"
#include "settings/instance_lock.h"

#include <sys/resource.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace {

// Below this much free memory the program cannot start properly: the locale
// would silently fall back to plain ASCII, the terminal library does not
// check its first allocation and crashes, and a failure could not be thrown.
// All three together need less than this.
constexpr std::size_t kStartHeadroom = 1024 * 1024;

// Through a volatile pointer, so that the compiler keeps the allocation.
bool memory_at_hand(std::size_t bytes) {
    void* volatile probe = std::malloc(bytes);
    const bool available = probe != nullptr;
    std::free(probe);
    return available;
}

// The terminal library reads a terminfo entry into buffers on the stack, more
// than 100 KiB deep, and the program's own deepest paths stay well below this.
// With a smaller stack the program would die of an overflow at its start.
constexpr rlim_t kStackNeeded = 256 * 1024;

// Why the stack is too small for the program, or "" when it is not.
std::string stack_refusal() {
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= kStackNeeded)
        return "";
    return "the stack size limit of " + std::to_string(limit.rlim_cur / 1024) +
           " KiB is too small, the program needs " + std::to_string(kStackNeeded / 1024) +
           " KiB (ulimit -s)";
}

// The standard message for memory run out; writing it needs none.
void write_out_of_memory() {
    const std::string_view message = vt::standard_message(vt::error_code::out_of_memory);
    [[maybe_unused]] const ssize_t a = ::write(STDOUT_FILENO, message.data(), message.size());
    [[maybe_unused]] const ssize_t b = ::write(STDOUT_FILENO, "\n", 1);
}

int run_on_terminal() {
    std::string refusal = stack_refusal();
    if (refusal.empty()) refusal = vt::terminal_refusal();
    if (!refusal.empty()) {
        std::fprintf(stderr, "velotar: %s\n", refusal.c_str());
        return 1;
    }
    const vt::FileLock lock(vt::kLockFileName);
    if (lock.state() == vt::FileLock::State::held_elsewhere) {
        std::fprintf(stderr, "velotar: %s\n", vt::kAnotherMenuRuns);
        return 1;
    }
    if (lock.state() == vt::FileLock::State::refused) {
        std::fprintf(stderr, "velotar: %s\n", vt::lock_refusal(lock).c_str());
        return 1;
    }
    const vt::MenuSizeNotice notice;
    vt::TerminalSession session(notice);
    vt::PtyCommandRunner commands(session.display(), session.command_keys(), session.clock(),
                                  session.input_fd(), session.wake_fd());
    // A signal that ends the program hangs up the command it runs.
    commands.tell_command_group(vt::terminal_signals::set_command_group);
    vt::App app(
        vt::Platform{session.clock(), session.keys(), session.display(), session.leds(), commands});
    return app.run();
}

} // namespace

int main(int argc, char** argv) {
    // Questions and mistakes on the command line are answered before the
    // terminal or any file is touched.
    if (const auto answered = vt::answer_arguments(argc, argv)) return *answered;
    if (!memory_at_hand(kStartHeadroom)) {
        write_out_of_memory();
        return static_cast<int>(vt::ExitStatus::failure);
    }
    // Only the character set comes from the locale: numbers in the program's
    // files are read and written the same way everywhere.
    std::setlocale(LC_CTYPE, "");
    try {
        return run_on_terminal();
    } catch (const std::bad_alloc&) {
        // Memory ran out where the application could not show it (setting up
        // the terminal, or showing the message itself). The session is gone
        // and has put the terminal back.
        write_out_of_memory();
        return static_cast<int>(vt::ExitStatus::failure);
    }
}
