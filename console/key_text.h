#pragma once
// Key texts as poll_key returns them: one character for an ordinary key,
// character 0 and the scan code for an extended key.

#include <string>

namespace vt {

namespace scan {
inline constexpr int f1 = 59, f2 = 60, f3 = 61, f5 = 63, f8 = 66, f10 = 68;
inline constexpr int shift_f5 = 88;
inline constexpr int up = 72, down = 80, left = 75, right = 77;
} // namespace scan

inline const std::string kEscapeKey(1, '\x1b');

std::string extended_key(int scan_code);

// Upper-cases a to z in every position, the scan code of an extended key
// included: an extended key whose code is a small letter then matches the key
// whose code is 32 lower (Ctrl+F5, 98, reads as F8).
void upper_case_key(std::string& key);

} // namespace vt
