#pragma once
// Starting programs and waiting for them. Each program gets its arguments as
// a list, straight through exec: no shell ever sees the line.

#include <string>
#include <vector>

namespace vt::cmd {

// The interpreter itself ignores the keyboard's interrupt and quit signals
// (they are meant for the program it runs), writes to closed pipes and being
// stopped from the background. Call once at start.
void ignore_job_signals();

// Runs the program with args as argv[1..] and waits for it. Returns its exit
// status (128 + signal when a signal ended it); none when it could not start.
int run_program(const std::string& path, const std::vector<std::string>& args, bool& started);

// An interactive shell on the same terminal ($SHELL, else /bin/sh) until the
// operator leaves it. Returns its exit status.
int run_interactive_shell();

} // namespace vt::cmd
