#pragma once
// The code of the RunError an operation raises, run as it is or without the
// right to write.

#include <functional>

namespace vt::testing {

// The code of the RunError that operation raises, or 0 when it raises none.
int error_code_of(const std::function<void()>& operation);

// Runs operation in a child process that may not write to the working
// directory or read a file whose mode is 0 (the directory is made read-only
// meanwhile; as root, the child also gives up root). Returns the code of the
// RunError it raised, or 0 when it raised none.
int run_write_protected(const std::function<void()>& operation);

} // namespace vt::testing
