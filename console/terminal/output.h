#pragma once
// Where the presenter's bytes go: the terminal's file descriptor, or a string
// in tests.

#include <string>
#include <string_view>

namespace vt {

class TerminalOutput {
  public:
    virtual ~TerminalOutput() = default;
    // Writes all of bytes, or as much as the terminal takes before it goes away.
    virtual void write(std::string_view bytes) = 0;
};

class FdOutput : public TerminalOutput {
  public:
    explicit FdOutput(int fd) : fd_(fd) {}
    void write(std::string_view bytes) override;

  private:
    int fd_;
};

class StringOutput : public TerminalOutput {
  public:
    void write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

// Writes bytes to fd from a signal handler: only async-signal-safe calls.
void write_all_signal_safe(int fd, const char* bytes, std::size_t size);

} // namespace vt
