#include "console/text_file.h"

#include "console/run_error.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace vt {

namespace {

constexpr std::size_t kBufferSize = 65536;

void write_all(int fd, std::string_view data, const std::string& name) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            raise_errno(errno, name);
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

void write_line_to(int fd, std::string_view text, const std::string& name) {
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text);
    line.append("\r\n");
    write_all(fd, line, name);
}

// Only bytes in a regular file are a file to the program: a pipe may never
// end or never come, a device may be endless (/dev/zero). Anything else fails
// as a directory does when it is read (0 for a regular file).
int regular_file_error(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return code_from_errno(errno);
    if (!S_ISREG(st.st_mode)) return error_code::path_file_access_error;
    // The O_NONBLOCK the open needed stays: a regular file's reads and
    // writes never wait, with it or without.
    return 0;
}

// Opens for appending: never through a symbolic link (ELOOP), never waiting
// for a pipe's reader (ENXIO). Returns the descriptor or -1 with errno set.
int open_append(const std::string& name, int extra_flags) {
    return ::open(name.c_str(),
                  O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | extra_flags,
                  0666);
}

} // namespace

// ---- reading -------------------------------------------------------------

InputFile::InputFile(const std::string& name)
    : buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {
    // Without O_NONBLOCK a pipe of that name would hold the open until some
    // writer came; only a regular file is read as one.
    fd_.reset(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd_) raise_errno(errno, name);
    if (const int err = regular_file_error(fd_.get()); err != 0) {
        close();
        throw RunError(err, name);
    }
}

void InputFile::close() {
    fd_.reset();
}

void InputFile::fill() {
    if (pos_ < len_ || eof_) return;
    if (!fd_) throw RunError(error_code::bad_file_number);
    for (;;) {
        const ssize_t n = ::read(fd_.get(), buffer_.get(), kBufferSize);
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
    // Run by run of what the buffer holds, up to the line end or the end of
    // the file: a line costs a scan and a copy, not a call per byte.
    for (;;) {
        const char* const run = buffer_.get() + pos_;
        std::size_t n = 0;
        while (n < len_ - pos_ && run[n] != '\r' && run[n] != '\n') ++n;
        line.append(run, std::min(n, kMaxLineLength - line.size()));
        pos_ += n;
        if (pos_ < len_ || peek() < 0) break;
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
    const int fd = open_append(name, 0);
    if (fd < 0) raise_errno(errno, name);
    OutputFile file(fd, name);
    if (const int err = regular_file_error(fd); err != 0) throw RunError(err, name);
    return file;
}

OutputFile OutputFile::create_afresh(const std::string& name) {
    // 1. Open for appending and close: creates the file when it is missing,
    //    so that the delete cannot fail for want of one. Only where a
    //    regular file or nothing stands: anything else (a link, a pipe, a
    //    device, a directory) is never opened and is left for the delete.
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
        if (const int fd = open_append(name, 0); fd >= 0) {
            ::close(fd);
        } else if (errno != ELOOP && errno != ENXIO) {
            // Whatever took the name meanwhile is left for the delete too.
            raise_errno(errno, name);
        }
    }
    // 2. Delete: removes a link itself, never what it points to. What cannot
    //    be deleted (a directory, another user's link in a sticky folder)
    //    fails, naming the file.
    delete_file(name);
    // 3. Open for appending: the name was just freed, so anything found there
    //    now was put there meanwhile and is not written through.
    const int fd = open_append(name, O_EXCL);
    if (fd < 0) raise_errno(errno, name);
    OutputFile file(fd, name);
    if (const int err = regular_file_error(fd); err != 0) throw RunError(err, name);
    return file;
}

void OutputFile::write_line(std::string_view text) {
    if (!fd_) throw RunError(error_code::bad_file_number, name_);
    write_line_to(fd_.get(), text, name_);
}

void OutputFile::close() {
    if (!fd_) return;
    // A write the kernel held back can fail only here: the close is checked.
    if (::close(fd_.release()) != 0 && errno != EINTR) raise_errno(errno, name_);
}

void delete_file(const std::string& name) {
    if (::unlink(name.c_str()) != 0) raise_errno(errno, name);
}

bool file_exists(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0;
}

// ---- atomic replacement ----------------------------------------------------

namespace {

constexpr std::string_view kTempSuffix = ".XXXXXX";

mode_t current_umask() {
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

// Whether name is target's temporary name: target, a dot and the six letters
// or digits mkstemp puts in place of the X's.
bool is_temporary_of(std::string_view name, std::string_view target) {
    if (name.size() != target.size() + kTempSuffix.size()) return false;
    if (name.substr(0, target.size()) != target || name[target.size()] != '.') return false;
    for (const char c : name.substr(target.size() + 1)) {
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return true;
}

// A file's folder ("." for a bare name) and its name within it.
struct Place {
    std::string folder;
    std::string name;
};

Place place_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Gives the temporary file the target's name: over what is there, or only
// where no regular file is. Returns 0 or the errno.
int put_in_place(const std::string& temp, const std::string& target,
                 AtomicFileWriter::Existing existing) {
    if (existing == AtomicFileWriter::Existing::replace)
        return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
    int err = 0;
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0)
        err = errno;
    if (err == EINVAL) {
        // A file system that cannot rename without replacing: a second name
        // made only where none is, then the temporary one dropped.
        err = ::link(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
        if (err == 0) ::unlink(temp.c_str());
    }
    // Only a regular file is kept: a link (one to nowhere, say), a pipe or a
    // device under the name is none, and is replaced as a save replaces it.
    struct stat st {};
    if (err == EEXIST && !(::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)))
        return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
    return err;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(std::string target) : target_(std::move(target)) {
    remove_leftovers(target_);
    for (;;) {
        // mkstemp creates with O_EXCL: never through a link of that name.
        std::string pattern = target_ + std::string(kTempSuffix);
        fd_.reset(::mkostemp(pattern.data(), O_CLOEXEC));
        if (!fd_) raise_errno(errno, target_);
        temp_ = pattern;
        // The lock, held until the file is renamed or removed, marks it as
        // being written; remove_leftovers of another save takes only files
        // whose writer has gone. Should one have taken this file in the
        // moment before the lock, it is unlinked now: make another.
        struct stat st {};
        if (::flock(fd_.get(), LOCK_EX) == 0 && ::fstat(fd_.get(), &st) == 0 && st.st_nlink > 0)
            break;
        fd_.reset();
        temp_.clear();
    }
    ::fchmod(fd_.get(), 0666 & ~current_umask());
}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

void AtomicFileWriter::discard() noexcept {
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    fd_.reset();
}

void AtomicFileWriter::write_line(std::string_view text) {
    try {
        write_line_to(fd_.get(), text, target_);
    } catch (...) {
        discard();
        throw;
    }
}

void AtomicFileWriter::commit(Existing existing) {
    if (!fd_) throw RunError(error_code::bad_file_number, target_);
    int err = 0;
    if (::fsync(fd_.get()) != 0) err = errno;
    // Renamed while still open and locked, so that no other save takes it
    // for a leftover in between.
    if (err == 0) err = put_in_place(temp_, target_, existing);
    if (err != 0) {
        discard();
        raise_errno(err, target_);
    }
    temp_.clear();
    // The data reached the disk with fsync: closing can lose nothing more.
    fd_.reset();
    // Make the rename itself durable: it is an entry of the target's folder.
    const int dir = ::open(place_of(target_).folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void AtomicFileWriter::remove_leftovers(const std::string& target) {
    const Place place = place_of(target);
    DIR* dir = ::opendir(place.folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!is_temporary_of(entry->d_name, place.name)) continue;
        const int fd =
            ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {};
        struct stat named {};
        // Only a regular file that no running save holds, and only while the
        // name is still that file.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(::dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_ino == held.st_ino && named.st_dev == held.st_dev) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
        ::close(fd);
    }
    ::closedir(dir);
}

// ---- locks -----------------------------------------------------------------

namespace {

// What stands under a name, in words for the operator.
const char* kind_of(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "a file";
}

// Whether the folder refuses the program a new entry: the only place where
// the program runs without a lock, as it can save and start nothing there.
bool folder_not_writable(const std::string& folder) {
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0 &&
           (errno == EACCES || errno == EROFS);
}

// Holds an exclusive lock on a folder while it lives, where the folder can
// be locked at all.
class FolderLock {
  public:
    explicit FolderLock(const std::string& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_)
            while (::flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {
            }
    }

  private:
    UniqueFd fd_;
};

// Looks at the name before one that has changed at every look is refused:
// only something swapped under it over and over gets that far.
constexpr int kLockLooks = 100;

} // namespace

FileLock::FileLock(const std::string& name) {
    for (int look = 0; look < kLockLooks; ++look)
        if (try_once(name)) return;
    refuse("keeps changing", 0);
}

bool FileLock::refuse(std::string reason, int err) {
    state_ = State::refused;
    refusal_ = std::move(reason);
    error_ = err;
    return true;
}

bool FileLock::try_once(const std::string& name) {
    struct stat st {};
    const bool stands = ::lstat(name.c_str(), &st) == 0;
    if (stands && !S_ISREG(st.st_mode)) return !replace(name);

    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    fd_.reset(::open(name.c_str(), O_RDWR | O_CREAT | kFlags, 0666));
    // One that someone else made and only they may write is locked all the
    // same: a lock needs no right to write.
    if (!fd_ && (errno == EACCES || errno == EROFS))
        fd_.reset(::open(name.c_str(), O_RDONLY | kFlags));
    if (!fd_) {
        const int err = errno;
        // Something else took the name meanwhile: look again.
        if (err == ELOOP || err == ENXIO || err == EISDIR) return false;
        if (!folder_not_writable(place_of(name).folder))
            return refuse(stands ? "is a file that cannot be opened" : "cannot be made", err);
        state_ = State::unavailable;
        return true;
    }
    if (::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        fd_.reset();
        return false;
    }
    if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
        state_ = State::held;
        return true;
    }
    state_ = errno == EWOULDBLOCK ? State::held_elsewhere : State::unavailable;
    fd_.reset();
    return true;
}

bool FileLock::replace(const std::string& name) {
    const std::string folder = place_of(name).folder;
    // Under the folder's lock, what stands there is looked at again: another
    // process may have put its lock file in place meanwhile, which must not
    // be removed.
    const FolderLock one_at_a_time(folder);
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
    if (folder_not_writable(folder)) {
        state_ = State::unavailable;
        return false;
    }
    if (S_ISDIR(st.st_mode)) return !refuse("is a directory", 0);
    if (::unlink(name.c_str()) != 0 && errno != ENOENT)
        return !refuse(std::string("is ") + kind_of(st.st_mode) + " that cannot be replaced",
                       errno);
    return true;
}

} // namespace vt
