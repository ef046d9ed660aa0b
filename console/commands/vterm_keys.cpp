#include "console/commands/vterm_keys.h"

#include "console/pc_keys.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>

namespace vt {

namespace {

// The emulator's number of each PC key, in PcKey's order.
constexpr int kEmulatorKeys[] = {
    VTERM_KEY_FUNCTION(1), VTERM_KEY_FUNCTION(2),  VTERM_KEY_FUNCTION(3),  VTERM_KEY_FUNCTION(4),
    VTERM_KEY_FUNCTION(5), VTERM_KEY_FUNCTION(6),  VTERM_KEY_FUNCTION(7),  VTERM_KEY_FUNCTION(8),
    VTERM_KEY_FUNCTION(9), VTERM_KEY_FUNCTION(10), VTERM_KEY_FUNCTION(11), VTERM_KEY_FUNCTION(12),
    VTERM_KEY_UP,          VTERM_KEY_DOWN,         VTERM_KEY_LEFT,         VTERM_KEY_RIGHT,
    VTERM_KEY_HOME,        VTERM_KEY_END,          VTERM_KEY_PAGEUP,       VTERM_KEY_PAGEDOWN,
    VTERM_KEY_INS,         VTERM_KEY_DEL,          VTERM_KEY_TAB,          VTERM_KEY_BACKSPACE,
    VTERM_KEY_ENTER,       VTERM_KEY_ESCAPE,
};
static_assert(std::size(kEmulatorKeys) == kPcKeyCount, "one emulator key for each PC key");

struct EmulatorKey {
    VTermKey key;
    VTermModifier mod;
};

// The key and modifier that give the scan code, the key alone first: Shift
// with a cursor key gives the key's own code.
std::optional<EmulatorKey> emulator_key(int scan) {
    if (scan == 0) return std::nullopt; // 0 marks a key that gives no code
    const std::pair<VTermModifier, PcModifiers> kMods[] = {
        {VTERM_MOD_NONE, {}},
        {VTERM_MOD_SHIFT, {.shift = true}},
        {VTERM_MOD_CTRL, {.ctrl = true}},
        {VTERM_MOD_ALT, {.alt = true}},
    };
    for (const auto& [mod, pc] : kMods) {
        for (std::size_t k = 0; k < kPcKeyCount; ++k) {
            if (scan_code(static_cast<PcKey>(k), pc) != scan) continue;
            // Ctrl+Tab goes on as Tab, which is what a terminal sends for it;
            // the emulator's own form (CSI 9;5u) is one few programs read.
            if (static_cast<PcKey>(k) == PcKey::tab && mod == VTERM_MOD_CTRL)
                return EmulatorKey{VTERM_KEY_TAB, VTERM_MOD_NONE};
            return EmulatorKey{static_cast<VTermKey>(kEmulatorKeys[k]), mod};
        }
    }
    return std::nullopt;
}

// Ordinary characters the terminal sends as keys of their own.
struct ControlKey {
    std::uint8_t ch;
    VTermKey key;
};
constexpr ControlKey kControlKeys[] = {
    {13, VTERM_KEY_ENTER}, {27, VTERM_KEY_ESCAPE}, {8, VTERM_KEY_BACKSPACE}, {9, VTERM_KEY_TAB}};

void send_extended(VTerm* vt, int scan) {
    // Ctrl+2, the PC's NUL key, is the NUL character on a terminal.
    if (scan == kCtrl2Scan) {
        vterm_keyboard_unichar(vt, 0, VTERM_MOD_NONE);
        return;
    }
    if (const auto k = emulator_key(scan)) {
        vterm_keyboard_key(vt, k->key, k->mod);
        return;
    }
    // Alt with a letter, digit or punctuation key: the scan codes run along
    // the keyboard's rows.
    for (const PcKeyRow& row : kPcKeyRows) {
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
        // The cast keeps scan codes above 127 positive where char is signed; 133 (F11) would
        // otherwise turn into -123 and match no table.
        send_extended(vt, static_cast<std::uint8_t>(key[1]));
    }
}

} // namespace vt
