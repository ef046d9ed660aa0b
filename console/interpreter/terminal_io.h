#pragma once
// The interpreter's own output and its one keyboard read. Batch files hold
// code page 437 text; on a terminal it is shown as UTF-8, which is what the
// terminal the program gives its commands decodes. Redirected into a file it
// stays code page 437, as the PC wrote it.

#include <string_view>

namespace vt::cmd {

// Writes text to standard output (or standard error).
void write_out(std::string_view cp437_text);
void write_err(std::string_view cp437_text);

// The same, followed by CR LF.
void write_line(std::string_view cp437_text);
void write_error_line(std::string_view cp437_text);

// Shows the prompt, waits for one key on standard input and consumes it
// whole (an escape sequence or a multi-byte character counts as one key).
// Returns at end of input too. The terminal stops echoing before the prompt
// shows, so a key typed the moment it appears is not echoed either.
void prompt_for_one_key(std::string_view cp437_prompt);

} // namespace vt::cmd
