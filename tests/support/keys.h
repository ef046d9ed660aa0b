#pragma once
// Keys for tests and benchmarks: the key texts the console hands the program,
// built from the scan-code names, and the bytes an xterm sends for them.

#include "console/key_text.h"

#include <string>

namespace vt::testing {

inline const std::string kF1 = extended_key(scan::f1);
inline const std::string kF2 = extended_key(scan::f2);
inline const std::string kF3 = extended_key(scan::f3);
inline const std::string kF5 = extended_key(scan::f5);
inline const std::string kF8 = extended_key(scan::f8);
inline const std::string kF10 = extended_key(scan::f10);
inline const std::string kShiftF5 = extended_key(scan::shift_f5);
inline const std::string kUp = extended_key(scan::up);
inline const std::string kDown = extended_key(scan::down);
inline const std::string kLeft = extended_key(scan::left);
inline const std::string kRight = extended_key(scan::right);
inline const std::string& kEscape = kEscapeKey;

// Keys the program has no use for, whose scan codes are small letters: upper-
// cased, they read as the key 32 lower.
namespace scan_as_letter {
inline constexpr int ctrl_f7 = 100; // 'd', read as F10
inline constexpr int alt_f1 = 104;  // 'h', read as Up
inline constexpr int alt_f4 = 107;  // 'k', read as Left
inline constexpr int alt_f6 = 109;  // 'm', read as Right
inline constexpr int alt_f9 = 112;  // 'p', read as Down
} // namespace scan_as_letter
inline const std::string kCtrlF7 = extended_key(scan_as_letter::ctrl_f7);
inline const std::string kAltF1 = extended_key(scan_as_letter::alt_f1);
inline const std::string kAltF4 = extended_key(scan_as_letter::alt_f4);
inline const std::string kAltF6 = extended_key(scan_as_letter::alt_f6);
inline const std::string kAltF9 = extended_key(scan_as_letter::alt_f9);

// What an xterm sends for the keys, for tests that type on a terminal.
namespace xterm {
inline const std::string kF1 = "\x1bOP";
inline const std::string kF3 = "\x1bOR";
inline const std::string kF5 = "\x1b[15~";
inline const std::string kShiftF5 = "\x1b[15;2~";
inline const std::string kF8 = "\x1b[19~";
inline const std::string kF10 = "\x1b[21~";
inline const std::string kUp = "\x1b[A";
inline const std::string kDown = "\x1b[B";
inline const std::string kRight = "\x1b[C";
inline const std::string kLeft = "\x1b[D";
} // namespace xterm

} // namespace vt::testing
