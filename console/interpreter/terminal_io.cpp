#include "console/interpreter/terminal_io.h"

#include "console/cp437.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace vt::cmd {

namespace {

// Bytes a terminal acts on rather than shows: bell, backspace, tab, line
// feed, carriage return and the escape that starts a control sequence.
bool is_terminal_control(std::uint8_t b) {
    return b == 7 || b == 8 || b == 9 || b == 10 || b == 13 || b == 27;
}

std::string for_terminal(std::string_view cp437_text) {
    std::string out;
    out.reserve(cp437_text.size());
    for (char c : cp437_text) {
        const auto b = static_cast<std::uint8_t>(c);
        if ((b >= 0x20 && b < 0x7F) || is_terminal_control(b))
            out.push_back(c);
        else
            append_utf8(out, cp437_to_unicode(b));
    }
    return out;
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // nobody reads: the output is lost, as on a full disk
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void write_to(int fd, std::string_view cp437_text) {
    if (isatty(fd))
        write_all(fd, for_terminal(cp437_text));
    else
        write_all(fd, cp437_text);
}

// Reads one byte; waits at most timeout_ms (-1: for ever). None at end of
// input or when nothing came.
int read_byte(int timeout_ms) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    for (;;) {
        const int ready = poll(&p, 1, timeout_ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return -1;
        unsigned char b;
        const ssize_t n = read(STDIN_FILENO, &b, 1);
        if (n < 0 && errno == EINTR) continue;
        return n == 1 ? b : -1;
    }
}

// The rest of a key that arrives as several bytes follows at once; a short
// wait covers a slow line without eating a key typed later.
constexpr int kRestOfKeyMs = 50;

void consume_rest_of_key(int first) {
    if (first == 0x1B) {
        const int second = read_byte(kRestOfKeyMs);
        if (second == '[') {
            // Parameters and intermediates up to the final byte.
            for (int b = read_byte(kRestOfKeyMs); b >= 0 && !(b >= 0x40 && b <= 0x7E);
                 b = read_byte(kRestOfKeyMs)) {
            }
        } else if (second == 'O') {
            read_byte(kRestOfKeyMs);
        }
    } else if (first >= 0xC0) {
        const int continuation = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : 1;
        for (int i = 0; i < continuation; ++i) read_byte(kRestOfKeyMs);
    }
}

} // namespace

void write_out(std::string_view cp437_text) {
    write_to(STDOUT_FILENO, cp437_text);
}
void write_err(std::string_view cp437_text) {
    write_to(STDERR_FILENO, cp437_text);
}

void write_line(std::string_view cp437_text) {
    write_out(std::string(cp437_text) + "\r\n");
}

void write_error_line(std::string_view cp437_text) {
    write_err(std::string(cp437_text) + "\r\n");
}

void prompt_for_one_key(std::string_view cp437_prompt) {
    termios saved{};
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        // One key as it is typed: no line editing, no echo, and Ctrl+C is a
        // key like any other. Whatever was typed ahead stays readable.
        termios raw = saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
        raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    write_out(cp437_prompt);
    const int first = read_byte(-1);
    if (first >= 0) consume_rest_of_key(first);
    if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

} // namespace vt::cmd
