/*
 * Turns errno values into PC error codes and codes into message texts, both by linear search of
 * small constant tables. raise_errno maps the errno first and then throws a RunError, whose
 * constructor looks up the text for what(). Both lookups end in a fallback, so an unlisted errno
 * or code still gives an error that can be reported.
 */
#include "console/run_error.h"

#include <cerrno>
#include <string>
#include <utility>

namespace vt {

namespace {

struct Message {
    int code;
    std::string_view text;
};

constexpr Message kMessages[] = {
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {57, "Device I/O error"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {75, "Path/File access error"},
    {76, "Path not found"},
};

struct ErrnoCode {
    int err;
    int code;
};

// The one place where operating-system failures become PC error codes.
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, error_code::file_not_found},
    {EACCES, error_code::permission_denied},
    {EPERM, error_code::permission_denied},
    {EROFS, error_code::permission_denied},
    {ENOSPC, error_code::disk_full},
    {EDQUOT, error_code::disk_full},
    {EMFILE, error_code::too_many_files},
    {ENFILE, error_code::too_many_files},
    {EIO, error_code::device_io_error},
    {ENOTDIR, error_code::path_not_found},
    {ENAMETOOLONG, error_code::bad_file_name},
    {ENOMEM, error_code::out_of_memory},
    // A write past the file-size limit fills the disk the process may use; a
    // write to a pipe no one reads fails at the device.
    {EFBIG, error_code::disk_full},
    {EPIPE, error_code::device_io_error},
};

} // namespace

RunError::RunError(int code)
    : std::runtime_error(std::string(standard_message(code))), code_(code) {}

// The base class is built before the members, so the message copies file before file_ moves it
// away; code 53 with file A.TXT reads "A.TXT: File not found".
RunError::RunError(int code, std::string file)
    : std::runtime_error(file + ": " + std::string(standard_message(code))), code_(code),
      file_(std::move(file)) {}

std::string_view standard_message(int code) {
    for (const auto& m : kMessages)
        if (m.code == code) return m.text;
    // Reached for a code that kMessages lacks, such as 54.
    return "Unprintable error";
}

int code_from_errno(int err) {
    for (const auto& e : kErrnoCodes)
        if (e.err == err) return e.code;
    // An errno missing from the table, EISDIR for one, ends up as this general code.
    return error_code::path_file_access_error;
}

void raise_errno(int err) {
    throw RunError(code_from_errno(err));
}

void raise_errno(int err, const std::string& file) {
    throw RunError(code_from_errno(err), file);
}

} // namespace vt
