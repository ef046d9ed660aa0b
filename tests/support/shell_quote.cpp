/*
 * Quotes text for the shell and collects what a shell command prints.
 */
#include "tests/support/shell_quote.h"

#include <cstdio>

namespace vt::testing {

std::string shell_quoted(const std::string& text) {
    std::string quoted = "'";
    // A quote inside closes the quoted part, adds an escaped quote and opens it again: a'b becomes
    // 'a'\''b'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* f = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
        pclose(f);
    }
    return out;
}

} // namespace vt::testing
