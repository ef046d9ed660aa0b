/*
 * Builds the word one character at a time between two quotes: it's becomes 'it'\''s'.
 */
#include "tests/support/shell_quote.h"

namespace vt::testing {

std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace vt::testing
