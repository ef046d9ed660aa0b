#include "console/interpreter/redirection_scope.h"

#include "console/interpreter/terminal_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace vt::cmd {

namespace {

std::string device_path(const std::string& target) {
    return equals_ignoring_case(target, "nul") ? "/dev/null" : target;
}

int open_target(const Redirection& r) {
    const std::string path = device_path(r.target);
    switch (r.kind) {
    case Redirection::Kind::input:
        return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    case Redirection::Kind::append:
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    case Redirection::Kind::output:
        break;
    }
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

void restore(int fd, int saved) {
    if (saved < 0) return;
    dup2(saved, fd);
    close(saved);
}

} // namespace

std::optional<RedirectionScope>
RedirectionScope::open(const std::vector<Redirection>& redirections) {
    RedirectionScope scope;
    for (const Redirection& r : redirections) {
        const int file = open_target(r);
        const bool input = r.kind == Redirection::Kind::input;
        if (file < 0) {
            write_error_line(input ? "File not found" : "File creation error");
            return std::nullopt;
        }
        if (!scope.redirect(input ? STDIN_FILENO : STDOUT_FILENO, file)) {
            write_error_line("Too many open files");
            return std::nullopt;
        }
    }
    return scope;
}

bool RedirectionScope::redirect(int fd, int file) {
    int& saved = fd == STDIN_FILENO ? saved_input_ : saved_output_;
    if (saved < 0) {
        saved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (saved < 0) {
            close(file);
            return false;
        }
    }
    const bool ok = dup2(file, fd) >= 0;
    close(file);
    return ok;
}

RedirectionScope::RedirectionScope(RedirectionScope&& other) noexcept
    : saved_input_(other.saved_input_), saved_output_(other.saved_output_) {
    other.saved_input_ = -1;
    other.saved_output_ = -1;
}

RedirectionScope::~RedirectionScope() {
    restore(STDIN_FILENO, saved_input_);
    restore(STDOUT_FILENO, saved_output_);
}

} // namespace vt::cmd
