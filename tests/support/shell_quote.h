#pragma once
// Words for a command line that std::system or popen hands to /bin/sh.

#include <string>

namespace vt::testing {

// The text as one word of the shell, whatever it holds: in single quotes,
// each single quote within written as '\''.
std::string shell_quoted(const std::string& text);

} // namespace vt::testing
