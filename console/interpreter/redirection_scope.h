#pragma once
// Standard input and output pointed at the files of a command's redirections
// for as long as the command runs, and put back afterwards.

#include "console/interpreter/command_line.h"

#include <optional>
#include <vector>

namespace vt::cmd {

class RedirectionScope {
  public:
    // Opens the files in order; each handle gets the one in force. Reports a
    // file that cannot be opened, or is neither a file nor a device (a pipe,
    // a directory), and gives none; the command is not run.
    static std::optional<RedirectionScope> open(const std::vector<Redirection>& redirections);

    RedirectionScope(RedirectionScope&& other) noexcept;
    RedirectionScope& operator=(RedirectionScope&&) = delete;
    RedirectionScope(const RedirectionScope&) = delete;
    ~RedirectionScope();

  private:
    RedirectionScope() = default;
    bool redirect(int fd, int file);

    // The original descriptors, kept open while the command runs; -1 where
    // the handle was not redirected.
    int saved_input_ = -1;
    int saved_output_ = -1;
};

} // namespace vt::cmd
