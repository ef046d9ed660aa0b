#pragma once
// What the screen's terminal can do, as far as drawing the PC screen on it
// needs: its colours, how it erases, how its last cell can be written without
// scrolling, and how each code page 437 character is shown on it. Read once
// from terminfo and the terminal's character set (console/terminal/charset.h);
// tests build it by hand.

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace vt {

enum class ColorDepth {
    eight,     // bright foregrounds through bold
    sixteen,   // the bright colours 90..97 and 100..107
    truecolor, // the VGA palette exactly
};

// How one code page 437 character is written.
struct Glyph {
    std::string bytes;
    // Written in the terminal's alternate (line-drawing) character set.
    bool line_drawing = false;
    // Some terminals show the character wider than one cell (emoji forms of
    // the PC's control-code pictures): the cursor is placed anew after it.
    bool fixed_width = true;
};

struct TerminalCapabilities {
    ColorDepth colors = ColorDepth::sixteen;
    // Erasing fills with the current background (terminfo bce).
    bool back_color_erase = false;
    // The scrolling region CSI top;bottom r (terminfo csr) and deleting
    // lines CSI n M (terminfo dl), which let a picture moved up by whole
    // rows be drawn by moving the terminal's rows.
    bool scroll_region = false;
    bool delete_line = false;
    // Writing the last column leaves the cursor on it until the next
    // character (terminfo xenl), so the bottom-right cell does not scroll.
    bool eat_newline_glitch = true;
    bool auto_right_margin = true;
    std::string auto_margin_off;     // rmam
    std::string auto_margin_on;      // smam
    std::string insert_character;    // ich1
    std::string line_drawing_on;     // smacs
    std::string line_drawing_off;    // rmacs
    std::string line_drawing_enable; // enacs
    // Hiding and showing the cursor again (civis, cnorm): both or neither.
    std::string cursor_invisible;
    std::string cursor_normal;
    std::array<Glyph, 256> glyphs{};
};

// Glyphs for a UTF-8 terminal.
std::array<Glyph, 256> utf8_glyphs();
// Glyphs for a terminal without UTF-8. acs_chars is terminfo's acsc (pairs of
// the VT100 letter and the terminal's character); encode gives the byte of a
// code point in the locale's single-byte charset, or 0.
std::array<Glyph, 256> fallback_glyphs(const std::string& acs_chars, char (*encode)(char32_t));

// A UTF-8 xterm with 16 colours: the capabilities tests start from.
TerminalCapabilities xterm_capabilities();

// What the environment says about the terminal beyond its terminfo entry.
struct TerminalSurroundings {
    bool in_tmux = false;   // TMUX set
    bool in_screen = false; // STY set
    std::string colorterm;  // COLORTERM
};
TerminalSurroundings surroundings_from_environment();

// A multiplexer draws onto its own screen and passes on only what it
// understands: erasing with the background colour is not relied on there,
// and screen gets the 16-colour form whatever
// COLORTERM claims.
void adapt_to_surroundings(TerminalCapabilities& caps, const TerminalSurroundings& around);

// The capabilities of the terminal named by TERM, adapted to its
// surroundings, with its characters in UTF-8 or, for a terminal without it,
// glyphs_without_utf8(). A TERM that terminfo lacks gets xterm's sequences
// without erase-with-background.
TerminalCapabilities capabilities_from_environment(bool utf8);

// Glyphs for the terminal named by TERM where it does not decode UTF-8: its
// line-drawing set, and the characters of the locale's single-byte charset
// (call setlocale first) or ASCII stand-ins.
std::array<Glyph, 256> glyphs_without_utf8();

// Why the terminal cannot show the program's screen, or "" when it can:
// TERM unset or dumb, or an entry without cursor addressing.
std::string unusable_terminal_reason();

// The key sequences TERM's terminfo entry lists, with the PC key text of each.
std::vector<std::pair<std::string, std::string>> terminfo_key_sequences();

} // namespace vt
