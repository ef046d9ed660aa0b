#pragma once
// Failures of console and file operations. No operation reports failure by a
// return value: each raises RunError with the PC's numeric error code, which the
// program's registered error handler turns into what happens next.

#include <stdexcept>
#include <string>
#include <string_view>

namespace vt {

namespace error_code {
inline constexpr int illegal_function_call = 5;
inline constexpr int overflow = 6;
inline constexpr int out_of_memory = 7;
inline constexpr int bad_file_number = 52;
inline constexpr int file_not_found = 53;
inline constexpr int device_io_error = 57;
inline constexpr int disk_full = 61;
inline constexpr int input_past_end = 62;
inline constexpr int bad_file_name = 64;
inline constexpr int too_many_files = 67;
inline constexpr int permission_denied = 70;
inline constexpr int disk_not_ready = 71;
inline constexpr int disk_media_error = 72;
inline constexpr int path_file_access_error = 75;
inline constexpr int path_not_found = 76;
} // namespace error_code

class RunError : public std::runtime_error {
  public:
    explicit RunError(int code);
    // A failure of the file of that name, which the error screen names.
    RunError(int code, std::string file);
    int code() const { return code_; }
    // The file the failure concerns, or "".
    const std::string& file() const { return file_; }

  private:
    int code_;
    std::string file_;
};

// The standard message for a code ("File not found"); unknown codes give
// "Unprintable error".
std::string_view standard_message(int code);

// The code for an errno value from a failed file or process operation.
int code_from_errno(int err);

// Raises the RunError for errno value err; with a file's name, of that file.
[[noreturn]] void raise_errno(int err);
[[noreturn]] void raise_errno(int err, const std::string& file);

} // namespace vt
