#include "tests/support/commands_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vt::commands_test {

void write_executable(const std::string& name, const std::string& bytes) {
    write_file(name, bytes);
    ::chmod(name.c_str(), 0755);
}

bool exists(const std::string& name) {
    return std::filesystem::exists(name);
}

void write_stand_in(const std::string& name) {
    // The path is made absolute now, so a script started from another directory still logs here.
    // Called as "tool a b", it adds the line "tool|a|b".
    const std::string log = (std::filesystem::current_path() / "calls.log").string();
    write_executable(name, "#!/bin/sh\n"
                           "{ printf '%s' '" +
                               std::filesystem::path(name).filename().string() +
                               "'; for a in \"$@\"; do printf '|%s' \"$a\"; done; echo; } >> '" +
                               log + "'\necho 'out of " +
                               std::filesystem::path(name).filename().string() + "'\n");
}

std::vector<std::string> calls() {
    std::vector<std::string> lines;
    std::istringstream in(read_file("calls.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string interpreter_path() {
    return std::string(VELOTAR_BINARY_DIR) + "/velotar-cmd";
}

InterpreterRun run_interpreter(const std::vector<std::string>& args,
                               const std::vector<std::pair<std::string, std::string>>& env) {
    int out[2];
    // Close-on-exec closes both original ends in the interpreter; the copies dup2 makes lack the
    // flag, so descriptors 1 and 2 survive execv.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const std::string path = interpreter_path();
    std::vector<std::string> strings{path};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into strings, which must not grow or change until execv has used them.
    for (auto& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [name, value] : env) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        execv(path.c_str(), argv.data());
        // Reached only when execv fails; _exit keeps the child from running the test program's
        // exit handlers.
        _exit(127);
    }
    // While the parent held this end open, read() would never report the end of the output.
    close(out[1]);
    InterpreterRun run;
    // One deadline covers the whole run: each pass waits only for what is left of the ten seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd p{out[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        run.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal, the SIGKILL above included, gives -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // Copied before the change below; saved_ stays empty for a variable that was not set, which
    // tells the destructor to unset it again.
    if (const char* old = std::getenv(name_.c_str())) saved_ = old;
    if (value)
        setenv(name_.c_str(), value->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (saved_)
        setenv(name_.c_str(), saved_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

PipeKeys::PipeKeys() {
    int fds[2];
    // Non-blocking, so that the read loop in poll() ends once the pipe is drained instead of
    // waiting for another key.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe");
    read_fd_ = fds[0];
    write_fd_ = fds[1];
}

PipeKeys::~PipeKeys() {
    close(read_fd_);
    close(write_fd_);
}

void PipeKeys::type(std::string key) {
    typed_.push_back(std::move(key));
    const char byte = 'k';
    if (write(write_fd_, &byte, 1) != 1) throw std::runtime_error("pipe write");
}

std::string PipeKeys::poll() {
    char bytes[64];
    ssize_t n;
    while ((n = read(read_fd_, bytes, sizeof bytes)) > 0) {
        // One byte releases one whole key, whatever its length: two bytes read move two entries
        // from typed_ to ready_, oldest first.
        for (ssize_t i = 0; i < n && !typed_.empty(); ++i) {
            ready_.push_back(std::move(typed_.front()));
            typed_.pop_front();
        }
    }
    if (ready_.empty()) return "";
    std::string key = std::move(ready_.front());
    ready_.pop_front();
    return key;
}

std::string extended(int scan_code) {
    // The count is spelled out because a plain "\0" literal would convert to an empty string.
    // extended(72) gives the two bytes 0 and 72.
    return std::string(1, '\0') + static_cast<char>(scan_code);
}

} // namespace vt::commands_test
