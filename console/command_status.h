#pragma once
// What a command interpreter's exit status says about the run it made, in
// the numbers POSIX shells use. velotar-cmd ends with these when a line named
// a program it could not run, and gives a program's own 126 or 127 as 1, so
// that the two always mean the interpreter's own finding; the program shows
// a notice when a batch file's run ends with either, and when the interpreter
// itself could not be started.

#include "console/run_error.h"

#include <optional>
#include <string>
#include <utility>

namespace vt {

namespace command_status {
inline constexpr int failure = 1;
inline constexpr int not_startable = 126; // found, but it could not be started
inline constexpr int not_found = 127;
} // namespace command_status

// What went wrong, by the exit status a run ended with.
enum class CommandFailure { program_not_found, program_not_startable };

// None for any status but 126 and 127.
constexpr std::optional<CommandFailure> command_failure(int status) {
    if (status == command_status::not_found) return CommandFailure::program_not_found;
    if (status == command_status::not_startable) return CommandFailure::program_not_startable;
    return std::nullopt;
}

// The command interpreter itself could not be started (nothing of that name,
// a directory, a file that is not a program, no descriptors left): RunError
// 5 to whoever looks no closer, and for the notice what was to be started, as
// it was named, and whether it was found at all.
class InterpreterNotStarted : public RunError {
  public:
    InterpreterNotStarted(std::string program, CommandFailure why)
        : RunError(error_code::illegal_function_call), program_(std::move(program)), why_(why) {}
    const std::string& program() const { return program_; }
    CommandFailure why() const { return why_; }

  private:
    std::string program_;
    CommandFailure why_;
};

} // namespace vt
