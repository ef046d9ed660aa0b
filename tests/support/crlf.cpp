/*
 * Splits CR LF text into lines and joins lines back, so that joining the result of a successful
 * split gives the same text again.
 */
#include "tests/support/crlf.h"

#include <stdexcept>

namespace vt::testing {

std::vector<std::string> split_crlf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) throw std::runtime_error("text does not end with CR LF");
        lines.push_back(text.substr(start, end - start));
        // Skips both bytes of the line end: "a\r\n\r\n" gives "a" and an empty line, while empty
        // text gives no lines.
        start = end + 2;
    }
    return lines;
}

std::string join_crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

} // namespace vt::testing
