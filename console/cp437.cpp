#include "console/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vt {

namespace {

// Indexed by the byte, so an entry's position is its meaning; the comment at the end of a row is
// the byte of its first entry. Byte 0x9C, for example, is the fifth entry of row 98, U+00A3.
constexpr std::array<char16_t, 256> kUnicode = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C, // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8
};

// One stand-in per byte, in byte order.
constexpr char kAscii[] = " oo*****#o#**!!*><|!PS-|^v><L-^v"
                          " !\"#$%&'()*+,-./0123456789:;<=>?"
                          "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
                          "`abcdefghijklmnopqrstuvwxyz{|}~^"
                          "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
                          "aiounNao?--%%!<>###|++++++|+++++"
                          "++++-++++++++=+++++++++++++#####"
                          "aBGpSsutFTOd8fen=+><()/~o..vn2# ";
static_assert(sizeof(kAscii) == 257);

// The VT100 line-drawing letter for each byte that has one.
constexpr std::pair<std::uint8_t, char> kLineDrawing[] = {
    {0x04, '`'}, {0x18, '-'}, {0x19, '.'}, {0x1A, '+'}, {0x1B, ','}, {0x9C, '}'}, {0xB0, 'a'},
    {0xB1, 'a'}, {0xB2, 'a'}, {0xB3, 'x'}, {0xB4, 'u'}, {0xB5, 'u'}, {0xB6, 'u'}, {0xB7, 'k'},
    {0xB8, 'k'}, {0xB9, 'u'}, {0xBA, 'x'}, {0xBB, 'k'}, {0xBC, 'j'}, {0xBD, 'j'}, {0xBE, 'j'},
    {0xBF, 'k'}, {0xC0, 'm'}, {0xC1, 'v'}, {0xC2, 'w'}, {0xC3, 't'}, {0xC4, 'q'}, {0xC5, 'n'},
    {0xC6, 't'}, {0xC7, 't'}, {0xC8, 'm'}, {0xC9, 'l'}, {0xCA, 'v'}, {0xCB, 'w'}, {0xCC, 't'},
    {0xCD, 'q'}, {0xCE, 'n'}, {0xCF, 'v'}, {0xD0, 'v'}, {0xD1, 'w'}, {0xD2, 'w'}, {0xD3, 'm'},
    {0xD4, 'm'}, {0xD5, 'l'}, {0xD6, 'l'}, {0xD7, 'n'}, {0xD8, 'n'}, {0xD9, 'j'}, {0xDA, 'l'},
    {0xDB, '0'}, {0xDC, '0'}, {0xDD, '0'}, {0xDE, '0'}, {0xDF, '0'}, {0xE3, '{'}, {0xF1, 'g'},
    {0xF2, 'z'}, {0xF3, 'y'}, {0xF8, 'f'}, {0xF9, '~'}, {0xFA, '~'},
};

// Code points a keyboard may send for a character the table shows otherwise.
constexpr std::pair<char32_t, std::uint8_t> kLookAlikes[] = {
    {0x03B2, 0xE1}, // Greek beta: sharp s
    {0x03BC, 0xE6}, // Greek mu: micro sign
    {0x2126, 0xEA}, // ohm sign: omega
    {0x2211, 0xE4}, // n-ary sum: sigma
};

// Room for 224 bytes and the 4 look-alikes, of which make_reverse fills 31 + 129 + 4 = 164. Only
// the first size entries count: the zeroed rest would break the sorted order that the binary
// search relies on.
struct Reverse {
    std::array<std::pair<char32_t, std::uint8_t>, 256 - 0x20 + std::size(kLookAlikes)> entries{};
    std::size_t size = 0;
};

// Code points from U+0080 up, sorted, for the look-up of typed characters.
Reverse make_reverse() {
    Reverse r;
    // Byte 0 is left out: it shows U+0020, which unicode_to_cp437 answers without the list, as
    // byte 0x20.
    for (int b = 0x01; b < 0x20; ++b)
        r.entries[r.size++] = {kUnicode[b], static_cast<std::uint8_t>(b)};
    // 0x20 to 0x7E stand for themselves and need no entry; 0x7F does, since it shows U+2302.
    for (int b = 0x7F; b < 0x100; ++b)
        r.entries[r.size++] = {kUnicode[b], static_cast<std::uint8_t>(b)};
    for (auto e : kLookAlikes) r.entries[r.size++] = e;
    std::sort(r.entries.begin(), r.entries.begin() + static_cast<long>(r.size));
    return r;
}

const Reverse& reverse() {
    // Built on the first look-up beyond ASCII and shared by the later ones.
    static const Reverse r = make_reverse();
    return r;
}

} // namespace

char32_t cp437_to_unicode(std::uint8_t byte) {
    return kUnicode[byte];
}

std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point) {
    // ASCII comes back unchanged, control codes included, so U+0007 and the bullet U+2022 both
    // give byte 7.
    if (code_point < 0x80) return static_cast<std::uint8_t>(code_point);
    const Reverse& r = reverse();
    const auto* end = r.entries.begin() + r.size;
    const auto* it = std::lower_bound(r.entries.begin(), end, code_point,
                                      [](const auto& e, char32_t cp) { return e.first < cp; });
    // lower_bound stops at the first entry that is not smaller, which need not be a match: U+20AC,
    // absent from the list, lands on U+2126 and would turn into 0xEA without this comparison.
    if (it == end || it->first != code_point) return std::nullopt;
    return it->second;
}

// The result 0 means no letter and differs from '0', the digit character that draws the block
// bytes 0xDB to 0xDF.
char cp437_line_drawing(std::uint8_t byte) {
    for (auto [b, letter] : kLineDrawing)
        if (b == byte) return letter;
    return 0;
}

char cp437_ascii(std::uint8_t byte) {
    return kAscii[byte];
}

// The code point is taken as valid; nothing here rejects surrogates or values past U+10FFFF as
// decode_utf8 does.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // The lead byte holds the top bits and each following byte six more: U+2502 becomes E2 94
        // 82.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// code_point is written only when the result is positive; after 0 or -1 it keeps its old value.
int decode_utf8(std::string_view bytes, char32_t& code_point) {
    if (bytes.empty()) return 0;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    int length;
    char32_t cp;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // 0xC0 and 0xC1 are refused as lead bytes because they could only begin overlong forms of
        // ASCII.
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        // Running out of bytes is reported only if those present fit so far: E2 94 gives 0, so
        // more input may complete it, but E2 41 gives -1 at once.
        if (static_cast<std::size_t>(i) >= bytes.size()) return 0;
        const auto b = static_cast<unsigned char>(bytes[i]);
        if ((b & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not characters.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // Checked only once the character is complete. kMin is indexed by length: E0 80 80 decodes to
    // 0, below the 0x800 that three bytes must reach, and F4 90 80 80 to 0x110000, past the end.
    if (cp < kMin[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    code_point = cp;
    return length;
}

} // namespace vt
