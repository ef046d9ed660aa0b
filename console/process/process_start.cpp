/*
 * Splits PATH into folders and carries a failed exec's errno from child to parent. The pipe is
 * made before fork; afterwards the child writes only if exec returns, while the parent blocks in
 * wait_for_exec.
 */
#include "console/process/process_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace vt {

namespace {

constexpr std::string_view kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

} // namespace

std::vector<std::string> path_folders() {
    const char* env = std::getenv("PATH");
    std::string_view path = env != nullptr ? std::string_view(env) : kDefaultPath;
    std::vector<std::string> folders;
    for (;;) {
        const std::size_t colon = path.find(':');
        // With no colon left the count is npos and substr takes the rest, so "/bin:" gives "/bin"
        // and then ".".
        const std::string_view folder = path.substr(0, colon);
        folders.emplace_back(folder.empty() ? "." : folder);
        if (colon == std::string_view::npos) return folders;
        path.remove_prefix(colon + 1);
    }
}

ExecErrorPipe::ExecErrorPipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = errno;
        return;
    }
    read_fd_.reset(fds[0]);
    write_fd_.reset(fds[1]);
}

void ExecErrorPipe::report_and_exit(int err) const {
    (void)!write(write_fd_.get(), &err, sizeof err);
    _exit(127);
}

int ExecErrorPipe::wait_for_exec() {
    // The parent's own write end must close first, or read would never reach end of file after a
    // successful exec.
    write_fd_.reset();
    int err = 0;
    ssize_t n;
    do {
        n = read(read_fd_.get(), &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    read_fd_.reset();
    return n > 0 ? err : 0;
}

} // namespace vt
