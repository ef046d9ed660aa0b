#include "console/interpreter/redirection_scope.h"

#include "console/interpreter/terminal_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace vt::cmd {

namespace {

std::string device_path(const std::string& target) {
    return equals_ignoring_case(target, "nul") ? "/dev/null" : target;
}

int open_flags(Redirection::Kind kind) {
    switch (kind) {
    case Redirection::Kind::input:
        return O_RDONLY;
    case Redirection::Kind::append:
        return O_WRONLY | O_CREAT | O_APPEND;
    case Redirection::Kind::output:
        break;
    }
    return O_WRONLY | O_CREAT | O_TRUNC;
}

// Only a file or a device (Nul, a serial line) is a redirection's target: a
// pipe would hold the command until someone opened its other end, and might
// never. Opened without waiting (a pipe with no reader, a serial line with no
// carrier), then read and written as usual. -1 for anything else.
int open_target(const Redirection& r) {
    const std::string path = device_path(r.target);
    const int fd = ::open(path.c_str(), open_flags(r.kind) | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode)) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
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
        if (!r.in_force) {
            ::close(file);
            continue;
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
