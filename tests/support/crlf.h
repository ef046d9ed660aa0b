#pragma once
// Text in CR LF lines, the way the program's files and batch files are kept.

#include <string>
#include <vector>

namespace vt::testing {

// The lines of a text, without their line ends. Every line, the last one
// included, must end with CR LF: a text that does not is a failure.
std::vector<std::string> split_crlf(const std::string& text);
// The lines, each ended by CR LF.
std::string join_crlf(const std::vector<std::string>& lines);

} // namespace vt::testing
