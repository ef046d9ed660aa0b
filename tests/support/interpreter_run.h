#pragma once
// The command interpreter built beside the program, run on pipes.

#include <string>
#include <utility>
#include <vector>

namespace vt::testing {

std::string interpreter_path();

struct InterpreterRun {
    std::string output; // standard output and standard error, as written
    int status = -1;    // exit code, -1 when a signal ended it
};

// Runs the interpreter with args in the current directory, input from
// /dev/null, with env entries set (an empty value unsets), until it ends:
// however long a busy machine makes that. One that hangs is ended with the
// test by the test's timeout.
InterpreterRun run_interpreter(const std::vector<std::string>& args,
                               const std::vector<std::pair<std::string, std::string>>& env = {});

} // namespace vt::testing
