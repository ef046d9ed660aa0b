// velotar-cmd: the command interpreter the menu runs its batch files with.
//
//   velotar-cmd /C line    runs the line and ends
//   velotar-cmd            an interactive shell ($SHELL, else /bin/sh)

#include "console/interpreter/command_line.h"
#include "console/interpreter/interpreter.h"
#include "console/interpreter/processes.h"

#include <string>

int main(int argc, char** argv) {
    vt::cmd::ignore_job_signals();
    vt::cmd::Interpreter interpreter;
    const std::string first = argc > 1 ? argv[1] : "";
    if (first.size() < 2 || !vt::cmd::equals_ignoring_case(first.substr(0, 2), "/c")) {
        interpreter.run_shell();
        return interpreter.status();
    }
    // "/C line" as two arguments, or "/Cline" as the PC also took it.
    std::string line = first.substr(2);
    for (int i = 2; i < argc; ++i) {
        if (!line.empty()) line.push_back(' ');
        line.append(argv[i]);
    }
    interpreter.run_line(line);
    return interpreter.status();
}
