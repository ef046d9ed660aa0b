#pragma once
// What starting a program on Linux needs in more than one place: the folders
// of PATH, and the pipe through which a child tells its parent that exec
// failed. Which program a name means is the caller's business: the command
// runner looks along PATH only, the interpreter in "." first and without
// regard to case.

#include "console/unique_fd.h"

#include <string>
#include <vector>

namespace vt {

// The folders of PATH in order, an empty entry standing for "."; with PATH
// unset, the system's usual ones.
std::vector<std::string> path_folders();

// A close-on-exec pipe made before fork: a child whose exec fails writes its
// errno into it, a successful exec closes it, so the parent learns which
// happened before it goes on.
class ExecErrorPipe {
  public:
    // error() tells whether the pipe could be made.
    ExecErrorPipe();

    // The errno of making the pipe, 0 when it is there.
    int error() const { return error_; }

    // In the child, once exec has failed with err: reports it and ends the
    // child with status 127. Only async-signal-safe calls.
    [[noreturn]] void report_and_exit(int err) const;

    // In the parent after fork: waits until the child has exec'd (0) or
    // reported why it could not (its errno).
    int wait_for_exec();

  private:
    UniqueFd read_fd_;
    UniqueFd write_fd_;
    int error_ = 0;
};

} // namespace vt
