#include "console/terminal/keys.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vt {

TerminalKeys::TerminalKeys(int fd, KeyDecoderOptions options, Clock& clock, int wake_fd,
                           std::function<void()> on_wake)
    : fd_(fd), decoder_(std::move(options)), clock_(clock), wake_fd_(wake_fd),
      on_wake_(std::move(on_wake)) {}

bool TerminalKeys::read_available() {
    if (closed_) return false;
    bool any = false;
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return any;
        char buffer[512];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            // Readable with nothing to read: the terminal has gone.
            closed_ = true;
            return any;
        }
        decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        last_byte_ = clock_.now();
        any = true;
        if (static_cast<std::size_t>(n) < sizeof buffer) return any;
    }
}

void TerminalKeys::expire_escape(Micros now) {
    if (decoder_.pending() && now - last_byte_ >= kEscapeWait) decoder_.expire();
}

std::string TerminalKeys::poll() {
    if (on_wake_) on_wake_();
    if (!decoder_.has_key()) {
        read_available();
        expire_escape(clock_.now());
    }
    return decoder_.next();
}

void TerminalKeys::wait(std::optional<Micros> deadline) {
    for (;;) {
        if (decoder_.has_key()) return;
        const Micros now = clock_.now();
        expire_escape(now);
        if (decoder_.has_key()) return;
        std::optional<Micros> until = deadline;
        if (decoder_.pending()) {
            const Micros escape_due = last_byte_ + kEscapeWait;
            until = until ? std::min(*until, escape_due) : escape_due;
        }
        if (deadline && now >= *deadline) return;
        timespec timeout{};
        if (until) {
            const Micros left = std::max<Micros>(*until - now, 0);
            timeout.tv_sec = static_cast<time_t>(left / 1000000);
            timeout.tv_nsec = static_cast<long>(left % 1000000) * 1000;
        }
        pollfd fds[2] = {{closed_ ? -1 : fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        const int r = ppoll(fds, 2, until ? &timeout : nullptr, nullptr);
        if (r < 0 && errno != EINTR) return;
        if (fds[1].revents & POLLIN) {
            if (on_wake_) on_wake_();
        } else if (r < 0 && on_wake_) {
            on_wake_(); // a signal came while the wake descriptor was not ready yet
        }
        if (fds[0].revents) read_available();
    }
}

} // namespace vt
