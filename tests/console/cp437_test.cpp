// The character table and its stand-ins.
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>
#include <string>

namespace vt::testing {
namespace {

TEST(Cp437, EveryByteRoundTripsThroughUnicode) {
    for (int b = 1; b < 256; ++b) {
        const auto back = unicode_to_cp437(cp437_to_unicode(static_cast<std::uint8_t>(b)));
        ASSERT_TRUE(back) << b;
        EXPECT_EQ(*back, b) << b;
    }
}

// What glibc's IBM437 converter makes of one byte, as a code point.
char32_t iconv_ibm437(iconv_t cd, std::uint8_t byte) {
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[8] = {};
    char* in_ptr = in;
    char* out_ptr = reinterpret_cast<char*>(out);
    std::size_t in_left = 1, out_left = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr); // no state from the last byte
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
        sizeof out - out_left != 4)
        return 0xFFFFFFFF;
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

// The printable range against a table the program does not share: glibc's.
TEST(Cp437, AgreesWithTheSystemsConverterOnPrintableBytes) {
    const iconv_t cd = iconv_open("UTF-32LE", "IBM437");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1))
        << "iconv cannot convert from IBM437: glibc's gconv modules (package libc6) are missing";
    for (int b = 0x20; b < 0xFF; ++b) {
        if (b == 0x7F) continue;
        const auto byte = static_cast<std::uint8_t>(b);
        EXPECT_EQ(static_cast<std::uint32_t>(cp437_to_unicode(byte)),
                  static_cast<std::uint32_t>(iconv_ibm437(cd, byte)))
            << std::hex << "byte 0x" << b;
    }
    iconv_close(cd);
    // The last byte shows as a no-break space, which is what the PC shows.
    EXPECT_EQ(cp437_to_unicode(0xFF), U'\u00A0');
}

// Where the converter gives control codes, the PC shows glyphs: bytes 1 to
// 31 and 127 as the IBM PC's character chart draws them, typed here as the
// characters themselves; byte 0 shows as a blank.
TEST(Cp437, ControlBytesShowThePcsGlyphs) {
    const std::u32string glyphs = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
    ASSERT_EQ(glyphs.size(), 32u);
    for (int b = 0; b < 0x20; ++b)
        EXPECT_EQ(static_cast<std::uint32_t>(cp437_to_unicode(static_cast<std::uint8_t>(b))),
                  static_cast<std::uint32_t>(glyphs[static_cast<std::size_t>(b)]))
            << "byte " << b;
    EXPECT_EQ(cp437_to_unicode(0x7F), U'⌂');
}

TEST(Cp437, BytesGiveThePcsGlyphsAndAGlyphTheCodePageLacksGivesNoByte) {
    struct {
        std::uint8_t byte;
        char32_t code_point;
    } const table[] = {{0x00, U' '},      {0x01, U'\u263A'}, {0x41, U'A'},      {0x7F, U'\u2302'},
                       {0x82, U'\u00E9'}, {0xB3, U'\u2502'}, {0xC4, U'\u2500'}, {0xD5, U'\u2552'},
                       {0xDF, U'\u2580'}, {0xF0, U'\u2261'}, {0xFA, U'\u00B7'}, {0xFF, U'\u00A0'}};
    for (auto [byte, cp] : table) EXPECT_EQ(cp437_to_unicode(byte), cp) << int(byte);
    EXPECT_EQ(unicode_to_cp437(U'\u03B2'), 0xE1); // beta typed for sharp s
    EXPECT_FALSE(unicode_to_cp437(U'\u20AC'));
}

TEST(Cp437, StandInsForTerminalsWithoutUnicode) {
    // The frame and block characters the screens use all have a line-drawing
    // letter; every byte has a printable ASCII stand-in.
    for (int b : {179, 180, 184, 192, 195, 196, 213, 217, 219, 223})
        EXPECT_NE(cp437_line_drawing(static_cast<std::uint8_t>(b)), 0) << b;
    EXPECT_EQ(cp437_line_drawing(0xC4), 'q');
    EXPECT_EQ(cp437_line_drawing(0xCD), 'q');
    EXPECT_EQ(cp437_line_drawing('A'), 0);
    for (int b = 0; b < 256; ++b) {
        const char c = cp437_ascii(static_cast<std::uint8_t>(b));
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << b;
        if (b >= 0x20 && b < 0x7F) {
            EXPECT_EQ(c, b);
        }
    }
    EXPECT_EQ(cp437_ascii(0xB3), '|');
    EXPECT_EQ(cp437_ascii(0x82), 'e');
}

TEST(Cp437, Utf8DecodingRejectsWhatIsNoCharacter) {
    struct {
        std::string bytes;
        int length;
        char32_t cp;
    } const table[] = {
        {"A", 1, U'A'},
        {"\xc3\xa9", 2, U'\u00E9'},
        {"\xe2\x94\x80", 3, U'\u2500'},
        {"\xf0\x9f\x98\x80", 4, U'\U0001F600'},
        {"\xc3", 0, 0},
        {"\xe2\x94", 0, 0}, // cut short
        {"\xc0\xaf", -1, 0},
        {"\xe0\x80\xaf", -1, 0}, // overlong
        {"\xed\xa0\x80", -1, 0},
        {"\x80", -1, 0}, // surrogate, stray
        {"\xc3"
         "A",
         -1, 0},
    };
    for (const auto& c : table) {
        char32_t cp = 0;
        EXPECT_EQ(decode_utf8(c.bytes, cp), c.length) << c.bytes;
        if (c.length > 0) {
            EXPECT_EQ(cp, c.cp);
        }
    }
    std::string out;
    append_utf8(out, U'\u2550');
    append_utf8(out, U'\U0001F600');
    EXPECT_EQ(out, "\xe2\x95\x90\xf0\x9f\x98\x80");
}

} // namespace
} // namespace vt::testing
