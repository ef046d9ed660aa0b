#pragma once
// What a command interpreter's exit status says about the run it made, in
// the numbers POSIX shells use. velotar-cmd ends with these when a line named
// a program it could not run, and gives a program's own 126 or 127 as 1, so
// that the two always mean the interpreter's own finding; the program shows
// a notice when a batch file's run ends with either.

#include <optional>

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

} // namespace vt
