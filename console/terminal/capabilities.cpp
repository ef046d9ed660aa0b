#include "console/terminal/capabilities.h"

#include "console/cp437.h"
#include "console/pc_keys.h"
#include "console/terminal/key_decoder.h"
#include "console/terminal/terminfo.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>

namespace vt {

namespace {

// The PC's control-code pictures (1..31) and the house (127) have emoji or
// East Asian wide forms on some terminals.
bool may_be_wide(int byte) {
    return (byte >= 0x01 && byte < 0x20) || byte == 0x7F;
}

using terminfo::flag_cap;
using terminfo::number_cap;
using terminfo::string_cap;

// Gives 0 unless the character takes exactly one byte. A failed conversion returns the largest
// size_t, so it ends as 0 too.
char encode_in_locale(char32_t cp) {
    char out[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t n = std::wcrtomb(out, static_cast<wchar_t>(cp), &state);
    return n == 1 ? out[0] : 0;
}

} // namespace

std::array<Glyph, 256> utf8_glyphs() {
    std::array<Glyph, 256> g{};
    for (int b = 0; b < 256; ++b) {
        append_utf8(g[b].bytes, cp437_to_unicode(static_cast<std::uint8_t>(b)));
        g[b].fixed_width = !may_be_wide(b);
    }
    return g;
}

std::array<Glyph, 256> fallback_glyphs(const std::string& acs_chars, char (*encode)(char32_t)) {
    std::array<Glyph, 256> g{};
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        Glyph& glyph = g[b];
        if (b >= 0x20 && b < 0x7F) {
            glyph.bytes.push_back(static_cast<char>(b));
            continue;
        }
        if (b == 0x00 || b == 0xFF) { // the PC shows both as blanks
            glyph.bytes.push_back(' ');
            continue;
        }
        if (const char letter = cp437_line_drawing(byte)) {
            // acs_chars is read in pairs: in "qqxx" the letter x is found at index 2 and its
            // character at 3. The i + 1 bound ignores an odd letter left at the end.
            for (std::size_t i = 0; i + 1 < acs_chars.size(); i += 2) {
                if (acs_chars[i] == letter) {
                    glyph.bytes.push_back(acs_chars[i + 1]);
                    glyph.line_drawing = true;
                    break;
                }
            }
            if (glyph.line_drawing) continue;
        }
        const char local = encode ? encode(cp437_to_unicode(byte)) : 0;
        // Only characters of the charset's upper half: the lower half is
        // ASCII, and a control code must never reach the terminal.
        glyph.bytes.push_back(static_cast<unsigned char>(local) >= 0xA0 ? local
                                                                        : cp437_ascii(byte));
    }
    return g;
}

TerminalCapabilities xterm_capabilities() {
    TerminalCapabilities caps;
    caps.colors = ColorDepth::sixteen;
    caps.back_color_erase = true;
    caps.scroll_region = true;
    caps.delete_line = true;
    caps.eat_newline_glitch = true;
    caps.auto_right_margin = true;
    caps.auto_margin_off = "\x1b[?7l";
    caps.auto_margin_on = "\x1b[?7h";
    caps.insert_character = "\x1b[@";
    caps.line_drawing_on = "\x1b(0";
    caps.line_drawing_off = "\x1b(B";
    caps.cursor_invisible = "\x1b[?25l";
    caps.cursor_normal = "\x1b[?25h";
    caps.glyphs = utf8_glyphs();
    return caps;
}

namespace {

// A variable set to an empty string counts as not set.
bool set_in_environment(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

// Whether the capability, given the parameters, gives the standard sequence.
bool standard_form(const char* cap, int p1, int p2, const std::string& want) {
    return terminfo::expand_cap(cap, p1, p2) == want;
}

} // namespace

TerminalSurroundings surroundings_from_environment() {
    TerminalSurroundings around;
    around.in_tmux = set_in_environment("TMUX");
    around.in_screen = set_in_environment("STY");
    if (const char* ct = std::getenv("COLORTERM")) around.colorterm = ct;
    return around;
}

// COLORTERM can only raise the colour depth, never lower it. With both TMUX and STY set, the limit
// for screen wins and the depth stays as it was.
void adapt_to_surroundings(TerminalCapabilities& caps, const TerminalSurroundings& around) {
    const bool multiplexed = around.in_tmux || around.in_screen;
    if (multiplexed) caps.back_color_erase = false;
    // screen 4 takes the 24-bit form for something else.
    if (!around.in_screen && (around.colorterm == "truecolor" || around.colorterm == "24bit"))
        caps.colors = ColorDepth::truecolor;
}

std::string unusable_terminal_reason() {
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') return "TERM is not set, so the terminal is unknown";
    if (std::string_view(term) == "dumb") return "the terminal (TERM=dumb) cannot place the cursor";
    // A TERM that terminfo lacks is drawn on as an xterm; one it knows must
    // be able to place the cursor, and be no printing terminal.
    if (terminfo::printing_terminal() || (terminfo::load() && terminfo::string_cap("cup").empty()))
        return "the terminal (TERM=" + std::string(term) + ") cannot place the cursor";
    return {};
}

namespace {

// The VT100's line-drawing set, for a TERM that terminfo lacks.
constexpr const char* kVt100LineDrawing = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

// Terminfo's acsc, where the entry can switch to the set and back without
// padding (see capabilities_from_environment).
std::string line_drawing_pairs() {
    if (!terminfo::load()) return kVt100LineDrawing;
    for (const char* cap : {"smacs", "rmacs"}) {
        const std::string seq = string_cap(cap);
        if (seq.empty() || seq.find("$<") != std::string::npos) return {};
    }
    return string_cap("acsc");
}

} // namespace

std::array<Glyph, 256> glyphs_without_utf8() {
    return fallback_glyphs(line_drawing_pairs(), encode_in_locale);
}

TerminalCapabilities capabilities_from_environment(bool utf8) {
    TerminalCapabilities caps = xterm_capabilities();
    if (terminfo::load()) {
        const int colors = number_cap("colors").value_or(8);
        caps.colors = colors >= 16 ? ColorDepth::sixteen : ColorDepth::eight;
        caps.back_color_erase = flag_cap("bce");
        caps.eat_newline_glitch = flag_cap("xenl");
        caps.auto_right_margin = flag_cap("am");
        caps.auto_margin_off = string_cap("rmam");
        caps.auto_margin_on = string_cap("smam");
        caps.insert_character = string_cap("ich1");
        if (caps.insert_character.empty()) caps.insert_character = terminfo::expand_cap("ich", 1);
        caps.scroll_region = standard_form("csr", 1, 24, "\x1b[2;25r");
        caps.delete_line = standard_form("dl", 3, 0, "\x1b[3M");
        caps.line_drawing_on = string_cap("smacs");
        caps.line_drawing_off = string_cap("rmacs");
        caps.line_drawing_enable = string_cap("enacs");
        caps.cursor_invisible = string_cap("civis");
        caps.cursor_normal = string_cap("cnorm");
        // Padding marks ($<..>) are for real serial lines; none of these
        // sequences carries one on the terminals that matter, and a sequence
        // with one is better left unused.
        for (std::string* s :
             {&caps.auto_margin_off, &caps.auto_margin_on, &caps.insert_character,
              &caps.line_drawing_on, &caps.line_drawing_off, &caps.line_drawing_enable,
              &caps.cursor_invisible, &caps.cursor_normal}) {
            if (s->find("$<") != std::string::npos) s->clear();
        }
        // A cursor that could not be shown again is never hidden.
        if (caps.cursor_invisible.empty() || caps.cursor_normal.empty()) {
            caps.cursor_invisible.clear();
            caps.cursor_normal.clear();
        }
    } else {
        caps.back_color_erase = false;
    }
    adapt_to_surroundings(caps, surroundings_from_environment());
    if (!utf8) caps.glyphs = glyphs_without_utf8();
    return caps;
}

std::vector<std::pair<std::string, std::string>> terminfo_key_sequences() {
    std::vector<std::pair<std::string, std::string>> keys;
    if (!terminfo::load()) return keys;
    auto add = [&](const char* cap, std::string key) {
        std::string seq = string_cap(cap);
        if (!seq.empty()) keys.emplace_back(std::move(seq), std::move(key));
    };
    // Function keys in ncurses' numbering: 1..12 alone, then the same twelve
    // with Shift, Ctrl, Ctrl+Shift and Alt.
    const PcModifiers groups[] = {
        {}, {.shift = true}, {.ctrl = true}, {.shift = true, .ctrl = true}, {.alt = true}};
    for (int g = 0; g < 5; ++g) {
        for (int i = 0; i < 12; ++i) {
            const std::string cap = "kf" + std::to_string(g * 12 + i + 1);
            const auto key = static_cast<PcKey>(static_cast<int>(PcKey::f1) + i);
            add(cap.c_str(), extended_key(scan_code(key, groups[g])));
        }
    }
    constexpr PcModifiers kShift{.shift = true}, kCtrl{.ctrl = true}, kAlt{.alt = true};
    const struct {
        const char* cap;
        PcKey key;
        PcModifiers mods;
    } named[] = {
        {"kcuu1", PcKey::up, {}},           {"kcud1", PcKey::down, {}},
        {"kcub1", PcKey::left, {}},         {"kcuf1", PcKey::right, {}},
        {"khome", PcKey::home, {}},         {"kend", PcKey::end, {}},
        {"kpp", PcKey::page_up, {}},        {"knp", PcKey::page_down, {}},
        {"kich1", PcKey::insert, {}},       {"kdch1", PcKey::del, {}},
        {"kcbt", PcKey::tab, kShift},       {"kri", PcKey::up, kShift},
        {"kind", PcKey::down, kShift},      {"kLFT", PcKey::left, kShift},
        {"kRIT", PcKey::right, kShift},     {"kHOM", PcKey::home, kShift},
        {"kEND", PcKey::end, kShift},       {"kPRV", PcKey::page_up, kShift},
        {"kNXT", PcKey::page_down, kShift}, {"kIC", PcKey::insert, kShift},
        {"kDC", PcKey::del, kShift},        {"kUP5", PcKey::up, kCtrl},
        {"kDN5", PcKey::down, kCtrl},       {"kLFT5", PcKey::left, kCtrl},
        {"kRIT5", PcKey::right, kCtrl},     {"kUP3", PcKey::up, kAlt},
        {"kDN3", PcKey::down, kAlt},        {"kLFT3", PcKey::left, kAlt},
        {"kRIT3", PcKey::right, kAlt},
    };
    for (const auto& n : named) add(n.cap, extended_key(scan_code(n.key, n.mods)));
    add("kent", std::string(1, '\r'));
    return keys;
}

} // namespace vt
