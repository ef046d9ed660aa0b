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

// What terminals send that is no key: answers to queries (of this program's
// or of a program before it) and reports left switched on.
struct TerminalAnswer {
    const char* name;
    std::string bytes;
};
inline const TerminalAnswer kTerminalAnswers[] = {
    {"cursor position, column 1", "\x1b[24;1R"},
    {"cursor position", "\x1b[2;80R"},
    {"cursor position with page", "\x1b[?24;1;1R"},
    {"primary device attributes", "\x1b[?62;22c"},
    {"primary device attributes, short", "\x1b[?1;2c"},
    {"secondary device attributes", "\x1b[>41;380;0c"},
    {"secondary device attributes, short", "\x1b[>1;95;0c"},
    {"tertiary device attributes form", "\x1b[=1;2c"},
    {"private mode state", "\x1b[?2004;2$y"},
    {"mode state", "\x1b[4;2$y"},
    {"status", "\x1b[0n"},
    {"focus in", "\x1b[I"},
    {"focus out", "\x1b[O"},
    {"bracketed paste marks", "\x1b[200~\x1b[201~"},
    {"mouse press, SGR form", "\x1b[<0;10;5M"},
    {"mouse release, SGR form", "\x1b[<0;10;5m"},
    {"mouse, oldest form", "\x1b[M !!"},
    {"mouse, decimal form", "\x1b[32;10;5M"},
    {"window size", "\x1b[8;25;80t"},
};

} // namespace vt::testing
