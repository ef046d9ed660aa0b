#pragma once
// The PC keyboard's extended keys: the keys that reach a program as
// character 0 and a scan code, with the code each gives alone and with Shift,
// Ctrl or Alt held, and the codes Alt gives with the character keys. The
// terminal's key decoder, the keys a terminfo entry lists and the keys handed
// on to a command's terminal are all read off these tables.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vt {

enum class PcKey : std::uint8_t {
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    up,
    down,
    left,
    right,
    home,
    end,
    page_up,
    page_down,
    insert,
    del,
    // Character keys that give scan codes with some modifiers only.
    tab,
    backspace,
    enter,
    escape,
};

// A key's scan codes; 0 where the key gives none (it is a character there).
struct PcKeyScans {
    PcKey key;
    std::uint8_t plain, shift, ctrl, alt;
};

// In PcKey's order. Shift leaves the cursor and editing keys as they are.
inline constexpr PcKeyScans kPcKeyScans[] = {
    {PcKey::f1, 59, 84, 94, 104},       {PcKey::f2, 60, 85, 95, 105},
    {PcKey::f3, 61, 86, 96, 106},       {PcKey::f4, 62, 87, 97, 107},
    {PcKey::f5, 63, 88, 98, 108},       {PcKey::f6, 64, 89, 99, 109},
    {PcKey::f7, 65, 90, 100, 110},      {PcKey::f8, 66, 91, 101, 111},
    {PcKey::f9, 67, 92, 102, 112},      {PcKey::f10, 68, 93, 103, 113},
    {PcKey::f11, 133, 135, 137, 139},   {PcKey::f12, 134, 136, 138, 140},
    {PcKey::up, 72, 72, 141, 152},      {PcKey::down, 80, 80, 145, 160},
    {PcKey::left, 75, 75, 115, 155},    {PcKey::right, 77, 77, 116, 157},
    {PcKey::home, 71, 71, 119, 151},    {PcKey::end, 79, 79, 117, 159},
    {PcKey::page_up, 73, 73, 132, 153}, {PcKey::page_down, 81, 81, 118, 161},
    {PcKey::insert, 82, 82, 146, 162},  {PcKey::del, 83, 83, 147, 163},
    {PcKey::tab, 0, 15, 148, 165},      {PcKey::backspace, 0, 0, 0, 14},
    {PcKey::enter, 0, 0, 0, 28},        {PcKey::escape, 0, 0, 0, 1},
};

inline constexpr std::size_t kPcKeyCount = std::size(kPcKeyScans);

constexpr bool in_key_order() {
    for (std::size_t i = 0; i < kPcKeyCount; ++i)
        if (static_cast<std::size_t>(kPcKeyScans[i].key) != i) return false;
    return true;
}
static_assert(in_key_order(), "kPcKeyScans lists the keys in PcKey's order");

struct PcModifiers {
    bool shift = false, ctrl = false, alt = false;
};

// The scan code of the key with the modifiers held. The PC's keyboard gives
// Alt precedence over Ctrl, and Ctrl over Shift.
constexpr int scan_code(PcKey key, PcModifiers mods = {}) {
    const PcKeyScans& s = kPcKeyScans[static_cast<std::size_t>(key)];
    return mods.alt ? s.alt : mods.ctrl ? s.ctrl : mods.shift ? s.shift : s.plain;
}

// Ctrl+2, the PC's NUL key.
inline constexpr int kCtrl2Scan = 3;

// The character keys of one row of the keyboard, left to right, and what
// Shift makes of them: Alt with the n-th key gives first_scan + n.
struct PcKeyRow {
    std::uint8_t first_scan;
    std::string_view keys, shifted;
};
inline constexpr PcKeyRow kPcKeyRows[] = {
    {16, "qwertyuiop[]", "QWERTYUIOP{}"},
    {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {120, "1234567890-=", "!@#$%^&*()_+"},
};

// The scan code Alt gives with a printable character key, shifted or not; 0
// for none.
constexpr int alt_scan(char c) {
    for (const PcKeyRow& row : kPcKeyRows) {
        for (std::size_t i = 0; i < row.keys.size(); ++i)
            if (row.keys[i] == c || row.shifted[i] == c)
                return row.first_scan + static_cast<int>(i);
    }
    return 0;
}

} // namespace vt
