#pragma once
// Key texts as poll_key returns them: one character for an ordinary key,
// character 0 and the scan code for an extended key.
//
// A running command's keyboard gives the same texts, except for characters
// typed from 0x80 up: those come as the bytes the terminal sent (one UTF-8
// character, or one byte of another character set) and reach the command as
// they are, whether or not the PC has the character.

#include "console/pc_keys.h"

#include <string>
#include <string_view>

namespace vt {

// The scan codes of the keys the program reads.
namespace scan {
inline constexpr int f1 = scan_code(PcKey::f1), f2 = scan_code(PcKey::f2),
                     f3 = scan_code(PcKey::f3), f5 = scan_code(PcKey::f5),
                     f8 = scan_code(PcKey::f8), f10 = scan_code(PcKey::f10);
inline constexpr int shift_f5 = scan_code(PcKey::f5, {.shift = true});
inline constexpr int up = scan_code(PcKey::up), down = scan_code(PcKey::down),
                     left = scan_code(PcKey::left), right = scan_code(PcKey::right);
} // namespace scan

inline const std::string kEscapeKey(1, '\x1b');

std::string extended_key(int scan);

// A command's key text that holds bytes to hand on as they were typed.
inline bool typed_as_sent(std::string_view command_key) {
    return !command_key.empty() && static_cast<unsigned char>(command_key[0]) >= 0x80;
}

// Upper-cases a to z in every position, the scan code of an extended key
// included: an extended key whose code is a small letter then matches the key
// whose code is 32 lower (Ctrl+F5, 98, reads as F8).
void upper_case_key(std::string& key);

} // namespace vt
