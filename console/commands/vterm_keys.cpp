#include "console/commands/vterm_keys.h"

#include <cstdint>

namespace vt {

namespace {

// Function keys by scan code: F1..F10 and F11, F12 plain and with Shift,
// Ctrl and Alt.
struct FunctionKeyRange {
    int first_scan;
    int first_key;
    int count;
    VTermModifier mod;
};
constexpr FunctionKeyRange kFunctionKeys[] = {
    {59, 1, 10, VTERM_MOD_NONE},  {84, 1, 10, VTERM_MOD_SHIFT}, {94, 1, 10, VTERM_MOD_CTRL},
    {104, 1, 10, VTERM_MOD_ALT},  {133, 11, 2, VTERM_MOD_NONE}, {135, 11, 2, VTERM_MOD_SHIFT},
    {137, 11, 2, VTERM_MOD_CTRL}, {139, 11, 2, VTERM_MOD_ALT},
};

struct NamedKey {
    int scan;
    VTermKey key;
    VTermModifier mod;
};
constexpr NamedKey kNamedKeys[] = {
    {71, VTERM_KEY_HOME, VTERM_MOD_NONE},      {72, VTERM_KEY_UP, VTERM_MOD_NONE},
    {73, VTERM_KEY_PAGEUP, VTERM_MOD_NONE},    {75, VTERM_KEY_LEFT, VTERM_MOD_NONE},
    {77, VTERM_KEY_RIGHT, VTERM_MOD_NONE},     {79, VTERM_KEY_END, VTERM_MOD_NONE},
    {80, VTERM_KEY_DOWN, VTERM_MOD_NONE},      {81, VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE},
    {82, VTERM_KEY_INS, VTERM_MOD_NONE},       {83, VTERM_KEY_DEL, VTERM_MOD_NONE},
    {15, VTERM_KEY_TAB, VTERM_MOD_SHIFT},      {115, VTERM_KEY_LEFT, VTERM_MOD_CTRL},
    {116, VTERM_KEY_RIGHT, VTERM_MOD_CTRL},    {117, VTERM_KEY_END, VTERM_MOD_CTRL},
    {118, VTERM_KEY_PAGEDOWN, VTERM_MOD_CTRL}, {119, VTERM_KEY_HOME, VTERM_MOD_CTRL},
    {132, VTERM_KEY_PAGEUP, VTERM_MOD_CTRL},   {141, VTERM_KEY_UP, VTERM_MOD_CTRL},
    {145, VTERM_KEY_DOWN, VTERM_MOD_CTRL},     {146, VTERM_KEY_INS, VTERM_MOD_CTRL},
    {147, VTERM_KEY_DEL, VTERM_MOD_CTRL},      {151, VTERM_KEY_HOME, VTERM_MOD_ALT},
    {152, VTERM_KEY_UP, VTERM_MOD_ALT},        {153, VTERM_KEY_PAGEUP, VTERM_MOD_ALT},
    {155, VTERM_KEY_LEFT, VTERM_MOD_ALT},      {157, VTERM_KEY_RIGHT, VTERM_MOD_ALT},
    {159, VTERM_KEY_END, VTERM_MOD_ALT},       {160, VTERM_KEY_DOWN, VTERM_MOD_ALT},
    {161, VTERM_KEY_PAGEDOWN, VTERM_MOD_ALT},  {162, VTERM_KEY_INS, VTERM_MOD_ALT},
    {163, VTERM_KEY_DEL, VTERM_MOD_ALT},       {1, VTERM_KEY_ESCAPE, VTERM_MOD_ALT},
    {14, VTERM_KEY_BACKSPACE, VTERM_MOD_ALT},  {28, VTERM_KEY_ENTER, VTERM_MOD_ALT},
    {148, VTERM_KEY_TAB, VTERM_MOD_NONE},      {165, VTERM_KEY_TAB, VTERM_MOD_ALT},
};

// Alt with a letter, digit or punctuation key: the scan codes run along the
// keyboard's rows.
struct AltRow {
    int first_scan;
    std::string_view keys;
};
constexpr AltRow kAltRows[] = {
    {16, "qwertyuiop[]"}, {30, "asdfghjkl;'`"}, {43, "\\zxcvbnm,./"}, {120, "1234567890-="}};

// Ordinary characters the terminal sends as keys of their own.
struct ControlKey {
    std::uint8_t ch;
    VTermKey key;
};
constexpr ControlKey kControlKeys[] = {
    {13, VTERM_KEY_ENTER}, {27, VTERM_KEY_ESCAPE}, {8, VTERM_KEY_BACKSPACE}, {9, VTERM_KEY_TAB}};

void send_extended(VTerm* vt, int scan) {
    // Ctrl+2, the PC's NUL key, is the NUL character on a terminal.
    if (scan == 3) {
        vterm_keyboard_unichar(vt, 0, VTERM_MOD_NONE);
        return;
    }
    for (const auto& r : kFunctionKeys) {
        if (scan >= r.first_scan && scan < r.first_scan + r.count) {
            vterm_keyboard_key(
                vt, static_cast<VTermKey>(VTERM_KEY_FUNCTION(r.first_key + scan - r.first_scan)),
                r.mod);
            return;
        }
    }
    for (const auto& k : kNamedKeys) {
        if (k.scan == scan) {
            vterm_keyboard_key(vt, k.key, k.mod);
            return;
        }
    }
    for (const auto& row : kAltRows) {
        const int offset = scan - row.first_scan;
        if (offset >= 0 && offset < static_cast<int>(row.keys.size())) {
            vterm_keyboard_unichar(vt, static_cast<unsigned char>(row.keys[offset]), VTERM_MOD_ALT);
            return;
        }
    }
}

void send_character(VTerm* vt, std::uint8_t ch) {
    for (const auto& k : kControlKeys) {
        if (k.ch == ch) {
            vterm_keyboard_key(vt, k.key, VTERM_MOD_NONE);
            return;
        }
    }
    // Other control characters (Ctrl and a letter) go as they are.
    vterm_keyboard_unichar(vt, ch, VTERM_MOD_NONE);
}

} // namespace

void send_key(VTerm* vt, std::string_view key) {
    if (key.size() == 1) {
        send_character(vt, static_cast<std::uint8_t>(key[0]));
    } else if (key.size() == 2 && key[0] == '\0') {
        send_extended(vt, static_cast<std::uint8_t>(key[1]));
    }
}

} // namespace vt
