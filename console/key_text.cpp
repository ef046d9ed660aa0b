/*
 * Builds the two-character text of an extended key and upper-cases key texts in place.
 */
#include "console/key_text.h"

namespace vt {

std::string extended_key(int scan) {
    std::string s(1, '\0');
    s.push_back(static_cast<char>(scan));
    return s;
}

void upper_case_key(std::string& key) {
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

} // namespace vt
