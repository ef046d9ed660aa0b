#include "console/terminal/keys.h"

#include "console/console.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace vt {

TerminalKeys::TerminalKeys(int fd, std::function<KeyDecoderOptions()> options, Clock& clock,
                           int wake_fd, std::function<void()> on_wake)
    : fd_(fd), decoder_options_(std::move(options)), clock_(clock), wake_fd_(wake_fd),
      on_wake_(std::move(on_wake)) {}

void TerminalKeys::ready_decoder() {
    if (!decoder_options_) return;
    // Emptied before the call, so the options are asked for once. A later replacement of the
    // decoder would lose its held bytes and queued keys.
    const auto options = std::exchange(decoder_options_, nullptr);
    decoder_ = KeyDecoder(options());
}

namespace {

// What one poll reads at most for the program: a terminal's whole input
// buffer, so that a long paste is read (and mostly dropped) in a few polls.
constexpr std::size_t kProgramReadLimit = 4096;

} // namespace

void TerminalKeys::read_available(std::size_t limit, bool readable) {
    std::size_t total = 0;
    while (total < limit) {
        if (!readable) {
            pollfd p{fd_, POLLIN, 0};
            const int r = ::poll(&p, 1, 0);
            if (r < 0 && errno == EINTR) continue;
            if (r == 0) found_empty_at_ = clock_.now();
            if (r <= 0) return;
        }
        readable = false;
        char buffer[512];
        // A read shorter than asked means the terminal is drained: 700 bytes waiting come as 512
        // and then 188, and no further poll is made.
        const std::size_t want = std::min(sizeof buffer, limit - total);
        const ssize_t n = ::read(fd_, buffer, want);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // Readable with nothing to read: input has ended, or the terminal
        // has hung up.
        if (n <= 0) throw ProgramEnd{ExitStatus::failure};
        ready_decoder();
        decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        last_byte_ = clock_.now();
        total += static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(n) < want) {
            found_empty_at_ = last_byte_; // all there was
            return;
        }
    }
}

void TerminalKeys::expire_escape(Micros now) {
    if (decoder_.pending() && now - last_byte_ >= kEscapeWait) decoder_.expire();
}

std::string TerminalKeys::next(std::size_t read_limit, bool look, bool for_command) {
    if (on_wake_) on_wake_();
    if (!decoder_.has_key()) {
        // A byte read now is younger than now: it cannot expire an Escape.
        const Micros now = clock_.now();
        if (look || !found_empty_at_ || now - *found_empty_at_ >= kKeyLookInterval)
            read_available(read_limit);
        expire_escape(now);
    }
    return for_command ? decoder_.next_for_command() : decoder_.next();
}

std::string TerminalKeys::poll() {
    return next(kProgramReadLimit, false, false);
}

// With 12 keys queued this gives 3.
std::size_t TerminalKeys::CommandKeys::room() const {
    return KeyDecoder::kQueueSize - keys_.decoder_.queued();
}

std::string TerminalKeys::CommandKeys::poll() {
    return keys_.next(room(), true, true);
}

void TerminalKeys::CommandKeys::wait(std::optional<Micros> deadline) {
    keys_.wait_reading(deadline, room());
}

void TerminalKeys::wait(std::optional<Micros> deadline) {
    wait_reading(deadline, kProgramReadLimit);
}

void TerminalKeys::wait_reading(std::optional<Micros> deadline, std::size_t read_limit) {
    ready_decoder();
    for (;;) {
        if (decoder_.has_key()) return;
        const Micros now = clock_.now();
        // Expiry comes before the deadline check, so an Escape due at the deadline itself still
        // counts as a key.
        expire_escape(now);
        if (decoder_.has_key()) return;
        std::optional<Micros> until = deadline;
        if (decoder_.pending()) {
            // With the last byte at 1000000 and a deadline of 1100000, the sleep ends at 1040000.
            const Micros escape_due = last_byte_ + kEscapeWait;
            until = until ? std::min(*until, escape_due) : escape_due;
        }
        if (deadline && now >= *deadline) return;
        timespec timeout{};
        if (until) {
            // A negative timeout would make ppoll fail. 1500000 left becomes 1 s and 500000000 ns.
            const Micros left = std::max<Micros>(*until - now, 0);
            timeout.tv_sec = static_cast<time_t>(left / 1000000);
            timeout.tv_nsec = static_cast<long>(left % 1000000) * 1000;
        }
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        const int r = ppoll(fds, 2, until ? &timeout : nullptr, nullptr);
        if (r < 0 && errno != EINTR) return;
        if (fds[1].revents & POLLIN) {
            if (on_wake_) on_wake_();
        } else if (r < 0 && on_wake_) {
            on_wake_(); // a signal came while the wake descriptor was not ready yet
        }
        // Any event counts, not just POLLIN: after a hangup the read finds the end of input and
        // ends the program.
        if (fds[0].revents) read_available(read_limit, true);
    }
}

std::optional<CursorReport> TerminalKeys::await_cursor_report(Micros deadline) {
    ready_decoder();
    for (;;) {
        if (auto report = decoder_.take_cursor_report()) return report;
        const Micros now = clock_.now();
        if (now >= deadline) {
            // An answer may be waiting unread: the program, busy starting,
            // came to it late, not the terminal.
            read_available(kProgramReadLimit, false);
            return decoder_.take_cursor_report();
        }
        const Micros left = deadline - now;
        const timespec timeout{static_cast<time_t>(left / 1000000),
                               static_cast<long>(left % 1000000) * 1000};
        pollfd p{fd_, POLLIN, 0};
        const int r = ppoll(&p, 1, &timeout, nullptr);
        if (r < 0 && errno != EINTR) return std::nullopt;
        // The bound is the clock's: it has passed once the clock says so.
        if (r == 0) clock_.sleep_until(deadline);
        if (r > 0) read_available(kProgramReadLimit, true);
    }
}

void TerminalKeys::use_charset(bool utf8, const std::array<char32_t, 128>& high_bytes) {
    ready_decoder();
    decoder_.use_charset(utf8, high_bytes);
}

} // namespace vt
