#pragma once
// The batch files the program writes for the command interpreter. They live in
// the current directory, are created afresh for every run and deleted after it.

#include <string>
#include <vector>

namespace vt {

// Creates the file afresh (open for appending, close, delete, open for
// appending), so that nothing an earlier run left in it survives, and writes
// the lines, each ended by CR LF. Failures raise RunError; a file that could
// not be written whole is removed first.
void write_batch_file(const std::string& name, const std::vector<std::string>& lines);

// Deletes the file once the interpreter has run it. A file that is already
// gone (the script or the program it ran removed it) is what was wanted, so
// only other failures raise RunError.
void remove_batch_file(const std::string& name);

} // namespace vt
