#pragma once
// Code page 437, the PC's character set, against Unicode, and the stand-ins
// used where the terminal cannot show Unicode: the VT100 line-drawing set and
// plain ASCII.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// The character the PC shows for a byte. 0 and 255 show as blanks (255 as
// U+00A0, the no-break space); 1..31 and 127 are the PC's glyphs.
char32_t cp437_to_unicode(std::uint8_t byte);

// The byte that shows a code point, where code page 437 has one. Beyond the
// exact inverse it also takes the look-alikes a keyboard may produce (Greek
// beta for sharp s, micro sign and mu).
std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point);

// The key letter of the VT100 alternate character set (as terminfo's acsc
// names them: 'q' horizontal line, 'x' vertical line, 'l' top-left corner ...)
// that draws the byte, or 0 when the set has nothing close. Double lines map
// to single ones.
char cp437_line_drawing(std::uint8_t byte);

// A printable ASCII character that stands in for the byte.
char cp437_ascii(std::uint8_t byte);

void append_utf8(std::string& out, char32_t code_point);

// Decodes one UTF-8 character from the front of bytes. Returns its length (1..4)
// and sets code_point; 0 when bytes hold only the start of a character; -1
// when the first byte starts no valid character.
int decode_utf8(std::string_view bytes, char32_t& code_point);

} // namespace vt
