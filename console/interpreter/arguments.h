#pragma once
// velotar-cmd's command line, the PC interpreter's: "/C line" runs the line,
// no argument opens an interactive shell. Help and version are answered on
// standard output; anything else is a mistake, answered on standard error.

#include <optional>
#include <string>

namespace vt::cmd {

struct Invocation {
    enum class Kind { run_line, interactive, show_help, show_version, wrong_usage };
    Kind kind = Kind::interactive;
    std::string line;           // run_line: the line after /C
    std::string wrong_argument; // wrong_usage: the first argument that is wrong
};

// args: argv[1] to argv[argc - 1].
Invocation read_invocation(int count, const char* const* args);

// Writes the answer for help, version and a mistake; returns the exit code.
int answer_invocation(const Invocation& invocation);

} // namespace vt::cmd
