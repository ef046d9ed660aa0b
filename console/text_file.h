#pragma once
// Text files as the PC program sees them: bytes (code page 437, never
// converted), lines ended by carriage return and line feed. Every failure
// raises RunError with the code mapped from errno and the name of the file
// it concerns.
//
// Only regular files are files here: a pipe, a device or a socket of that
// name fails as a directory does (Path/File access error), and opening never
// waits.
//
// Reading: a line ends at CR LF, at a lone LF (files edited on Unix) or at a
// lone CR; a last line without a line end is still a line. A line longer than
// kMaxLineLength keeps its first kMaxLineLength bytes and the rest is
// consumed, so no input can make memory grow without bound.

#include "console/unique_fd.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace vt {

inline constexpr std::size_t kMaxLineLength = 32767;

class InputFile {
  public:
    // Open for reading: RunError 53 when the file does not exist.
    explicit InputFile(const std::string& name);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The next line without its line end; RunError 62 at end of file.
    std::string read_line();
    // A field read as a number: leading blanks skipped, up to a blank, comma or
    // line end, its leading numeric part (0 when there is none).
    double read_field_number();
    // A field read as text: leading blanks skipped, up to a comma or line end
    // (or within double quotes), trailing blanks dropped.
    std::string read_field_text();
    void close();

  private:
    int peek();
    int get();
    void fill();
    bool at_line_end();
    void consume_line_end();
    void finish_field();

    UniqueFd fd_;
    // Left unset until read into: only the pages a read fills are touched.
    std::unique_ptr<char[]> buffer_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool eof_ = false;
};

// The leading numeric part of a field: sign, digits, decimal point, exponent.
double leading_number(std::string_view field);

class OutputFile {
  public:
    // Open for appending: creates the file empty when it does not exist. A
    // symbolic link of that name is never followed, and anything but a
    // regular file fails as a directory does.
    static OutputFile open_for_appending(const std::string& name);
    // The PC program's way of making a file afresh: open for appending and
    // close, delete, open for appending again, so that nothing an earlier file
    // of that name held survives. No step goes through a symbolic link, opens
    // a device or waits on a pipe: whatever stands under the name but a
    // regular file is deleted like a stale file, and the new file is created
    // only where nothing of that name exists. What cannot be deleted (a
    // directory) fails.
    static OutputFile create_afresh(const std::string& name);
    OutputFile(OutputFile&& other) noexcept = default;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;

    // Writes the text followed by CR LF.
    void write_line(std::string_view text);
    void close();

  private:
    OutputFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    UniqueFd fd_;
    std::string name_;
};

// Deletes the file; RunError 53 when it does not exist.
void delete_file(const std::string& name);

bool file_exists(const std::string& name);

// Replaces a file whole or not at all: the lines go to a temporary file beside
// the target (target.XXXXXX, created where no file of that name exists, with
// the mode the umask leaves), which is flushed to disk and renamed over it on
// commit(). Until then the target is untouched; a failure or destruction
// before commit removes the temporary file. A process killed while saving
// cannot remove its own: the next writer, or remove_leftovers at start, does,
// so at most one is ever left.
class AtomicFileWriter {
  public:
    // What commit does to a target that exists by then: replace it, or keep
    // a regular file there and fail (Path/File access error) without putting
    // the file in place; anything else under the name (a link, a pipe) is no
    // file to keep and is replaced. A directory is never replaced.
    enum class Existing { replace, keep };

    explicit AtomicFileWriter(std::string target);
    // Removes the temporary files of target that saves killed halfway left;
    // a save still running in another process keeps its own. Raises no
    // RunError: what cannot be removed stays.
    static void remove_leftovers(const std::string& target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write_line(std::string_view text);
    void commit(Existing existing = Existing::replace);

  private:
    void discard() noexcept;
    std::string target_;
    std::string temp_;
    UniqueFd fd_;
};

// An exclusive advisory lock (flock) on a file, held while the object lives
// and dropped by the kernel when the process ends, however it ends. The file
// is made where missing and left in place; its descriptor is not inherited by
// programs the process starts. Whatever stands under the name that is not a
// regular file (a link, a pipe, a socket, a device) is never opened: it is
// replaced by the lock file where the folder allows it. A directory is never
// removed. Replacements are made one at a time (a lock on the folder itself),
// so that of processes racing for the name one holds the lock.
class FileLock {
  public:
    enum class State {
        held,
        held_elsewhere, // another process holds it
        unavailable,    // the folder cannot be written: no lock file can be made
        refused,        // something stands under the name that is no lock file and stays
    };
    explicit FileLock(const std::string& name);
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    State state() const { return state_; }
    // When refused: what is wrong with the name, as the end of a sentence
    // that begins with it ("is a directory", "is a symbolic link that cannot
    // be replaced", "cannot be made"), and the errno of what failed, or 0.
    const std::string& refusal() const { return refusal_; }
    int error() const { return error_; }

  private:
    // One look at the name; false to look again.
    bool try_once(const std::string& name);
    // Replaces what lstat found under the name; false when it stays.
    bool replace(const std::string& name);

    // Ends the look: refused for that reason.
    bool refuse(std::string reason, int err);

    UniqueFd fd_;
    State state_ = State::unavailable;
    std::string refusal_;
    int error_ = 0;
};

} // namespace vt
