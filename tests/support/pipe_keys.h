#pragma once
// Keys handed out once a byte for each has been read from a pipe, the way the
// terminal's key source hands out what it has read from the terminal: a
// command runner that watches the pipe sees them arrive.

#include "console/platform.h"
#include "console/unique_fd.h"

#include <deque>
#include <optional>
#include <string>

namespace vt::testing {

class PipeKeys : public KeySource {
  public:
    PipeKeys();
    PipeKeys(const PipeKeys&) = delete;
    PipeKeys& operator=(const PipeKeys&) = delete;

    int fd() const { return read_fd_.get(); }
    // Queues a key and makes the pipe readable.
    void type(std::string key);
    std::string poll() override;
    void wait(std::optional<Micros>) override {}

  private:
    UniqueFd read_fd_;
    UniqueFd write_fd_;
    std::deque<std::string> typed_;
    std::deque<std::string> ready_;
};

} // namespace vt::testing
