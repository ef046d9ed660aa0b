/*
 * Turns prose into a name of ASCII letters, digits and single underscores.
 */
#include "tests/support/case_names.h"

namespace vt::testing {

std::string test_name_of(std::string_view prose) {
    std::string name;
    bool gap = false;
    for (const char c : prose) {
        const bool word =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!word) {
            // Stays false until a character has been kept, so leading punctuation adds no
            // underscore; a gap at the end is dropped.
            gap = !name.empty();
            continue;
        }
        if (gap) name += '_';
        gap = false;
        name += c;
    }
    return name;
}

} // namespace vt::testing
