#pragma once
// Helpers for the command tests: a fresh temporary directory to work in,
// stand-in programs that record how they were called, the interpreter run on
// pipes, and a key source fed through a pipe whose descriptor the command
// runner watches.

#include "console/platform.h"
#include "console/testing/temp_dir.h"

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vt::commands_test {

using TempDir = vt::testing::TempDir;
using vt::testing::read_file;
using vt::testing::write_file;

void write_executable(const std::string& name, const std::string& bytes);
bool exists(const std::string& name);

// A shell script named name that appends one line to calls.log, its own name
// and each argument after a '|', and prints "out of <name>".
void write_stand_in(const std::string& name);
// The lines of calls.log (none when no stand-in ran).
std::vector<std::string> calls();

// The interpreter built beside the program.
std::string interpreter_path();

struct InterpreterRun {
    std::string output; // standard output and standard error, as written
    int status = -1;    // exit code, -1 when it did not end by itself
};

// Runs the interpreter with args in the current directory, input from
// /dev/null, with env entries set (an empty value unsets). Kills it after a
// generous deadline.
InterpreterRun run_interpreter(const std::vector<std::string>& args,
                               const std::vector<std::pair<std::string, std::string>>& env = {});

// Sets (or with none unsets) an environment variable for the life of the
// object.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> saved_;
};

// Keys handed out once a byte for each has been read from a pipe, the way
// the terminal's key source hands out what it has read from the terminal.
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

std::string extended(int scan_code);

} // namespace vt::commands_test
