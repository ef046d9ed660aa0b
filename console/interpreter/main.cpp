// velotar-cmd: the command interpreter the menu runs its batch files with.
//
//   velotar-cmd /C line    runs the line and ends
//   velotar-cmd            an interactive shell ($SHELL, else /bin/sh)

#include "console/interpreter/arguments.h"
#include "console/interpreter/interpreter.h"
#include "console/interpreter/processes.h"

int main(int argc, char** argv) {
    const vt::cmd::Invocation invocation = vt::cmd::read_invocation(argc - 1, argv + 1);
    using Kind = vt::cmd::Invocation::Kind;
    if (invocation.kind != Kind::run_line && invocation.kind != Kind::interactive)
        return vt::cmd::answer_invocation(invocation);

    vt::cmd::ignore_job_signals();
    vt::cmd::Interpreter interpreter;
    if (invocation.kind == Kind::interactive)
        interpreter.run_shell();
    else
        interpreter.run_line(invocation.line);
    return interpreter.status();
}
