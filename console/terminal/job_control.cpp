#include "console/terminal/job_control.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <string>

namespace vt {

namespace {

// How far up the ancestors are followed within the program's own group.
constexpr int kMaxAncestors = 64;

// The whole of a small file under /proc, or "" when it cannot be read.
std::string read_proc_file(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

// The parent of a process, from /proc; 0 when it cannot be read.
pid_t parent_of(pid_t pid) {
    const std::string stat = read_proc_file("/proc/" + std::to_string(pid) + "/stat");
    // The name in parentheses may hold anything, spaces and ')' included;
    // after it come the state, one letter, and the parent's id.
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos || name_end + 4 > stat.size()) return 0;
    const char* first = stat.data() + name_end + 1;
    const char* const last = stat.data() + stat.size();
    if (*first++ != ' ' || *first++ == ' ' || *first++ != ' ') return 0;
    pid_t parent = 0;
    return std::from_chars(first, last, parent).ec == std::errc() ? parent : 0;
}

} // namespace

bool shell_can_resume() {
    const pid_t group = getpgrp();
    const pid_t session = getsid(0);
    pid_t member = getpid();
    for (int depth = 0; depth < kMaxAncestors; ++depth) {
        const pid_t parent = member == getpid() ? getppid() : parent_of(member);
        if (parent <= 0) return false;
        const pid_t parent_group = getpgid(parent);
        if (parent_group < 0 || getsid(parent) != session) return false;
        if (parent_group != group) return true;
        member = parent;
    }
    return false;
}

} // namespace vt
