#pragma once
// Runs a command line on a pseudo-terminal of 80x25 and draws what it writes
// straight onto the program's PC screen, the way a command ran on the PC: at
// the program's cursor, over what the program drew, scrolling the whole
// screen. Keys typed meanwhile go to the command, as far as its terminal
// takes them. While it runs the program sleeps until there is something to
// do: output, a key, room for input, a signal, the command's stop or its end.
// It serves the keyboard until the command has ended, also once the command
// has closed its terminal; a command that stops is continued (the DOS shell
// has no job control to hand it to).

#include "console/platform.h"

#include <optional>
#include <string>

namespace vt {

class PtyCommandRunner : public CommandRunner {
  public:
    // input_fd is the descriptor keys arrive on: when it becomes readable,
    // keys.poll() is asked for them; its end, or its terminal's hang-up,
    // ends the program (ProgramEnd), and the command gets the hang-up.
    // wake_fd (or -1) is readable when a signal asks for attention, which
    // showing the screen gives. The clock times the reading after the end
    // (reading_after_exit.h), the screen's updates and the hang-up's grace.
    // interpreter_path runs the line when COMSPEC is unset or empty; without
    // one, default_interpreter_path() does, looked for when the first command
    // needs it rather than at the start.
    PtyCommandRunner(Display& display, KeySource& keys, Clock& clock, int input_fd, int wake_fd,
                     std::string interpreter_path);
    PtyCommandRunner(Display& display, KeySource& keys, Clock& clock, int input_fd, int wake_fd);

    // Runs "$COMSPEC /C line" (or "interpreter /C line") in the current
    // directory and returns its exit status when it has ended and all its
    // output is drawn. RunError 7 when no process can be made for lack of
    // memory; InterpreterNotStarted (a RunError 5) when the interpreter
    // cannot be started otherwise.
    int run(const std::string& line, ScreenModel& model) override;

    // Told the command's process group once it runs, and 0 before it is
    // reaped: whoever ends the program without unwinding (a signal's
    // handler) gives that group the hang-up the runner would.
    using GroupNotice = void (*)(int group);
    void tell_command_group(GroupNotice notice) { group_notice_ = notice; }

  private:
    const std::string& interpreter_path();

    Display& display_;
    KeySource& keys_;
    Clock& clock_;
    int input_fd_;
    int wake_fd_;
    std::optional<std::string> interpreter_path_;
    GroupNotice group_notice_ = nullptr;
};

// The command interpreter installed beside the running program's executable.
std::string default_interpreter_path();

} // namespace vt
