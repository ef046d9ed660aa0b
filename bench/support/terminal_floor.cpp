// The least a full-screen program can do on a terminal, as a floor for the
// terminal benchmark's figures: it writes a first paint given in a file in
// one write, then answers each read of keys with one byte, until a 'q'.
// It uses nothing but the C library, and the C++ runtime is not linked in.
//
//   terminal_floor PAINT-FILE

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    static char paint[65536];
    const int file = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (file < 0) return 2;
    const ssize_t size = read(file, paint, sizeof paint);
    close(file);
    if (size <= 0) return 2;

    termios saved{};
    if (tcgetattr(0, &saved) != 0) return 2;
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(0, TCSANOW, &raw);
    if (write(1, paint, static_cast<std::size_t>(size)) != size) return 1;
    char keys[512];
    for (;;) {
        const ssize_t n = read(0, keys, sizeof keys);
        if (n <= 0) return 1;
        if (std::memchr(keys, 'q', static_cast<std::size_t>(n)) != nullptr) break;
        if (write(1, keys + n - 1, 1) != 1) return 1;
    }
    tcsetattr(0, TCSANOW, &saved);
    return 0;
}
