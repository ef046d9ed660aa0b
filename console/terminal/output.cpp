#include "console/terminal/output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace vt {

void write_all_signal_safe(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n > 0) {
            bytes += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            // Someone made the terminal non-blocking: wait until it drains.
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, 1000) <= 0) return;
        } else {
            return; // the terminal has gone: nothing left to show it to
        }
    }
}

void FdOutput::write(std::string_view bytes) {
    const int saved = errno;
    write_all_signal_safe(fd_, bytes.data(), bytes.size());
    errno = saved;
}

} // namespace vt
