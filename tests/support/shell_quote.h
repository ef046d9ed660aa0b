#pragma once
// Words for a command line that std::system or popen hands to /bin/sh, and
// what such a command writes.

#include <string>

namespace vt::testing {

// The text as one word of the shell, whatever it holds: in single quotes,
// each single quote within written as '\''.
std::string shell_quoted(const std::string& text);

// What a shell command writes on its standard output ("" where it cannot run).
std::string output_of(const std::string& command);

} // namespace vt::testing
