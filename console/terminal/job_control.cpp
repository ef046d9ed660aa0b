#include "console/terminal/job_control.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace vt {

namespace {

// How far up the ancestors are followed within the program's own group.
constexpr int kMaxAncestors = 64;

// The parent of a process, from /proc; 0 when it cannot be read.
pid_t parent_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name in parentheses may hold anything, spaces and ')' included.
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) return 0;
    std::istringstream fields(stat.substr(name_end + 1));
    char state = 0;
    pid_t parent = 0;
    fields >> state >> parent;
    return fields ? parent : 0;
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
