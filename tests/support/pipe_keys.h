#pragma once
// Keys handed out once a byte for each has been read from a pipe, the way the
// terminal's key source hands out what it has read from the terminal: a
// command runner that watches the pipe sees them arrive.

#include "console/platform.h"

#include <deque>
#include <optional>
#include <string>

namespace vt::testing {

class PipeKeys : public KeySource {
  public:
    PipeKeys();
    ~PipeKeys() override;
    PipeKeys(const PipeKeys&) = delete;
    PipeKeys& operator=(const PipeKeys&) = delete;

    int fd() const { return read_fd_; }
    // Queues a key and makes the pipe readable.
    void type(std::string key);
    std::string poll() override;
    void wait(std::optional<Micros>) override {}

  private:
    int read_fd_ = -1;
    int write_fd_ = -1;
    std::deque<std::string> typed_;
    std::deque<std::string> ready_;
};

} // namespace vt::testing
