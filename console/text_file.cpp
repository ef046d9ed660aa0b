#include "console/text_file.h"

#include "console/run_error.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

constexpr std::size_t kBufferSize = 65536;

void write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            raise_errno(errno);
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

void write_line_to(int fd, std::string_view text) {
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text);
    line.append("\r\n");
    write_all(fd, line);
}

} // namespace

// ---- reading -------------------------------------------------------------

InputFile::InputFile(const std::string& name) : buffer_(kBufferSize) {
    fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) raise_errno(errno);
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

void InputFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void InputFile::fill() {
    if (pos_ < len_ || eof_) return;
    if (fd_ < 0) throw RunError(error_code::bad_file_number);
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            raise_errno(errno);
        }
        pos_ = 0;
        len_ = static_cast<std::size_t>(n);
        if (n == 0) eof_ = true;
        return;
    }
}

int InputFile::peek() {
    fill();
    if (pos_ >= len_) return -1;
    return static_cast<unsigned char>(buffer_[pos_]);
}

int InputFile::get() {
    const int c = peek();
    if (c >= 0) ++pos_;
    return c;
}

bool InputFile::at_line_end() {
    const int c = peek();
    return c == '\r' || c == '\n';
}

void InputFile::consume_line_end() {
    const int c = get();
    if (c == '\r' && peek() == '\n') get();
}

std::string InputFile::read_line() {
    if (peek() < 0) throw RunError(error_code::input_past_end);
    std::string line;
    for (int c = peek(); c >= 0 && c != '\r' && c != '\n'; c = peek()) {
        if (line.size() < kMaxLineLength) line.push_back(static_cast<char>(c));
        get();
    }
    if (peek() >= 0) consume_line_end();
    return line;
}

void InputFile::finish_field() {
    while (peek() == ' ') get();
    const int c = peek();
    if (c == ',') {
        get();
    } else if (c == '\r' || c == '\n') {
        consume_line_end();
    }
}

double InputFile::read_field_number() {
    if (peek() < 0) throw RunError(error_code::input_past_end);
    while (peek() == ' ') get();
    std::string field;
    for (int c = peek(); c >= 0 && c != ' ' && c != ',' && c != '\r' && c != '\n'; c = peek()) {
        if (field.size() < kMaxLineLength) field.push_back(static_cast<char>(c));
        get();
    }
    finish_field();
    return leading_number(field);
}

std::string InputFile::read_field_text() {
    if (peek() < 0) throw RunError(error_code::input_past_end);
    while (peek() == ' ') get();
    std::string field;
    if (peek() == '"') {
        get();
        for (int c = peek(); c >= 0 && c != '"' && c != '\r' && c != '\n'; c = peek()) {
            if (field.size() < kMaxLineLength) field.push_back(static_cast<char>(c));
            get();
        }
        if (peek() == '"') get();
    } else {
        for (int c = peek(); c >= 0 && c != ',' && c != '\r' && c != '\n'; c = peek()) {
            if (field.size() < kMaxLineLength) field.push_back(static_cast<char>(c));
            get();
        }
        while (!field.empty() && field.back() == ' ') field.pop_back();
    }
    finish_field();
    return field;
}

double leading_number(std::string_view f) {
    std::size_t i = 0;
    std::string text;
    if (i < f.size() && (f[i] == '+' || f[i] == '-')) text.push_back(f[i++]);
    bool digits = false;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
        text.push_back(f[i++]);
        digits = true;
    }
    if (i < f.size() && f[i] == '.') {
        text.push_back(f[i++]);
        while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
            text.push_back(f[i++]);
            digits = true;
        }
    }
    if (!digits) return 0.0;
    if (i < f.size() && (f[i] == 'e' || f[i] == 'E' || f[i] == 'd' || f[i] == 'D')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < f.size() && (f[j] == '+' || f[j] == '-')) exponent.push_back(f[j++]);
        bool exp_digits = false;
        while (j < f.size() && f[j] >= '0' && f[j] <= '9' && exponent.size() < 12) {
            exponent.push_back(f[j++]);
            exp_digits = true;
        }
        if (exp_digits) text += exponent;
    }
    return std::strtod(text.c_str(), nullptr);
}

// ---- writing -------------------------------------------------------------

OutputFile OutputFile::open_for_appending(const std::string& name) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) raise_errno(errno);
    return OutputFile(fd);
}

OutputFile::OutputFile(OutputFile&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
}

void OutputFile::write_line(std::string_view text) {
    if (fd_ < 0) throw RunError(error_code::bad_file_number);
    write_line_to(fd_, text);
}

void OutputFile::close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) raise_errno(errno);
}

void delete_file(const std::string& name) {
    if (::unlink(name.c_str()) != 0) raise_errno(errno);
}

bool file_exists(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0;
}

// ---- atomic replacement ----------------------------------------------------

AtomicFileWriter::AtomicFileWriter(std::string target) : target_(std::move(target)) {
    std::string pattern = target_ + ".XXXXXX";
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) raise_errno(errno);
    temp_ = pattern;
    ::fchmod(
        fd_, 0666 & ~[] {
            const mode_t m = ::umask(0);
            ::umask(m);
            return m;
        }());
}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

void AtomicFileWriter::discard() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

void AtomicFileWriter::write_line(std::string_view text) {
    try {
        write_line_to(fd_, text);
    } catch (...) {
        discard();
        throw;
    }
}

void AtomicFileWriter::commit() {
    if (fd_ < 0) throw RunError(error_code::bad_file_number);
    int err = 0;
    if (::fsync(fd_) != 0) err = errno;
    if (::close(fd_) != 0 && err == 0 && errno != EINTR) err = errno;
    fd_ = -1;
    if (err == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0) err = errno;
    if (err != 0) {
        discard();
        raise_errno(err);
    }
    temp_.clear();
    // Make the rename itself durable.
    const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace vt
