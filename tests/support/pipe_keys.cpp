/*
 * Holds each typed key in one queue until its marker byte has been read back from the pipe, and
 * only then moves it to the queue that poll hands out from.
 */
#include "tests/support/pipe_keys.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace vt::testing {

PipeKeys::PipeKeys() {
    int fds[2];
    // Non-blocking, so that the read loop in poll ends once the pipe is drained instead of
    // hanging.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe");
    read_fd_.reset(fds[0]);
    write_fd_.reset(fds[1]);
}

void PipeKeys::type(std::string key) {
    typed_.push_back(std::move(key));
    const char byte = 'k';
    if (write(write_fd_.get(), &byte, 1) != 1) throw std::runtime_error("pipe write");
}

std::string PipeKeys::poll() {
    char bytes[64];
    ssize_t n;
    while ((n = read(read_fd_.get(), bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n && !typed_.empty(); ++i) {
            ready_.push_back(std::move(typed_.front()));
            typed_.pop_front();
        }
    }
    if (ready_.empty()) return "";
    std::string key = std::move(ready_.front());
    ready_.pop_front();
    return key;
}

} // namespace vt::testing
