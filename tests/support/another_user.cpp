#include "tests/support/another_user.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vt::testing {

namespace {

constexpr uid_t kNobody = 65534;

} // namespace

bool can_act_as_another_user() {
    return ::geteuid() == 0;
}

bool link_as_another_user(const std::string& folder, const std::string& target,
                          const std::string& name) {
    if (!can_act_as_another_user()) return false;
    // Opened as root: the child reaches the folder through the descriptor,
    // whatever lies above it.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    const pid_t child = ::fork();
    if (child == 0) {
        const bool made = ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 &&
                          ::setuid(kNobody) == 0 &&
                          ::symlinkat(target.c_str(), dir, name.c_str()) == 0;
        ::_exit(made ? 0 : 1);
    }
    ::close(dir);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace vt::testing
