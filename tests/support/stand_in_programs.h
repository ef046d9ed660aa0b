#pragma once
// Programs for the commands to run: stand-ins that record how they were
// called, and any executable file.

#include <string>
#include <vector>

namespace vt::testing {

void write_executable(const std::string& name, const std::string& bytes);

// A shell script named name that appends one line to calls.log, its own name
// and each argument after a '|', and prints "out of <name>".
void write_stand_in(const std::string& name);
// The lines of calls.log (none when no stand-in ran).
std::vector<std::string> calls();

} // namespace vt::testing
