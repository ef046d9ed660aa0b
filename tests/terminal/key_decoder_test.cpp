// Terminal bytes to the PC's key texts, for each terminal family, whole and
// split across reads at every point.
#include "console/terminal/key_decoder.h"
#include "tests/support/case_names.h"
#include "tests/support/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <vector>

namespace vt::testing {
namespace {

// Feeds terminal bytes to a KeyDecoder and compares the key texts that come out with the expected
// ones. A table of cases drives three parameterized tests, which deliver the same bytes in one
// read, cut in two, and one byte at a time; the terminal's own answers go through the same three.
// The plain tests below cover what a table row can't express: unfinished input settled by
// expire(), the separate reading for commands, and decoders built with options. A decoder keeps
// unfinished bytes between feeds, so the tests build a fresh one for each case or cut. Keys are
// taken out until an empty text comes back, which means no key is ready.
std::string ext(int scan) {
    return extended_key(scan);
}
std::string ch(char c) {
    return std::string(1, c);
}

// One row: the bytes fed and the key texts expected, in order. The family goes only into the
// test's name and is never passed to the decoder, so the same bytes have to mean the same key in
// whichever family they appear. An empty key list means the bytes must yield nothing.
struct Case {
    const char* family;
    std::string bytes;
    std::vector<std::string> keys;
};

// A case in words: its family and its bytes, with the introducers of the
// escape sequences, punctuation and control characters named.
std::string spelled(const Case& c) {
    // Punctuation gets words so that cases differing only in it, such as CSI 23 tilde and CSI 23
    // dollar, keep different names.
    static const std::pair<char, const char*> kNames[] = {
        {'~', "tilde"}, {';', "semicolon"}, {'[', "bracket"},  {'^', "caret"},  {'$', "dollar"},
        {'@', "at"},    {'=', "equals"},    {'\r', "CR"},      {'\x7f', "DEL"}, {'\b', "BS"},
        {'\t', "Tab"},  {'\x03', "CtrlC"},  {'\x1a', "CtrlZ"}, {'\0', "NUL"},   {'\x1b', "ESC"},
    };
    // The family leads because some bytes are listed under two families: CSI 28 tilde is in both
    // rxvt and linux, and without the prefix the two names would be equal.
    std::string words = std::string(c.family) + ":";
    const std::string& b = c.bytes;
    bool in_word = false; // letters and digits in a row make one word
    for (std::size_t i = 0; i < b.size(); ++i) {
        const char ch = b[i];
        // The cast matters for bytes from 0x80 up: where char is signed they are negative, and
        // isalnum is undefined for such values.
        const bool alnum = std::isalnum(static_cast<unsigned char>(ch)) != 0;
        // A space goes before each item except a letter or digit that continues a word. For
        // example, ESC [ 1 5 ; 2 ~ under xterm becomes "xterm: CSI 15 semicolon 2 tilde".
        if (!(alnum && in_word)) words += ' ';
        in_word = alnum;
        // The introducer takes two bytes, so the index moves on inside the branch. An Escape at
        // the very end, or before any other byte, falls through to its name in the table: ESC ESC
        // O P reads "ESC SS3 P".
        if (ch == '\x1b' && i + 1 < b.size() && (b[i + 1] == '[' || b[i + 1] == 'O')) {
            words += b[++i] == '[' ? "CSI" : "SS3";
        } else if (alnum) {
            words += ch;
        } else if (const auto* named = std::find_if(std::begin(kNames), std::end(kNames),
                                                    [&](const auto& n) { return n.first == ch; });
                   named != std::end(kNames)) {
            words += named->second;
        } else {
            static const char kHex[] = "0123456789abcdef";
            // Unsigned, so that the shift and the mask give indexes from 0 to 15; the byte 0xc3 is
            // written "byte c3".
            const auto byte = static_cast<unsigned char>(ch);
            words += std::string("byte ") + kHex[byte >> 4] + kHex[byte & 15];
        }
    }
    return words;
}

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter,
// so a failing case appears in words and not as raw control bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << spelled(c);
}

// The keys the program gets.
std::vector<std::string> drain(KeyDecoder& d) {
    std::vector<std::string> keys;
    // Stops at the first empty text, so bytes of an unfinished sequence stay in the decoder and a
    // later feed can complete them.
    for (std::string key = d.next(); !key.empty(); key = d.next()) keys.push_back(key);
    return keys;
}

const std::vector<Case>& cases() {
    using namespace std::string_literals;
    // In the xterm forms the number after the semicolon is 1 plus Shift 1, Alt 2, Ctrl 4 and Meta
    // 8, so 7 is Ctrl+Alt. Two points of spelling matter when adding rows: a hex escape takes in
    // every hex digit that follows, hence "\x1b" and "a" as separate literals, and a NUL byte
    // needs the s suffix, since a plain literal would end at it.
    static const std::vector<Case> table = {
        // xterm, with its modifier forms
        {"xterm", "\x1bOP", {ext(59)}},
        {"xterm", "\x1bOS", {ext(62)}},
        {"xterm", "\x1b[1;2P", {ext(84)}},
        {"xterm", "\x1b[1;5Q", {ext(95)}},
        {"xterm", "\x1b[1;3R", {ext(106)}},
        {"xterm", "\x1b[15~", {ext(63)}},
        {"xterm", "\x1b[15;2~", {ext(88)}},
        {"xterm", "\x1b[19~", {ext(66)}},
        {"xterm", "\x1b[21~", {ext(68)}},
        {"xterm", "\x1b[21;5~", {ext(103)}},
        {"xterm", "\x1b[21;3~", {ext(113)}},
        {"xterm", "\x1b[21;7~", {ext(113)}}, // Ctrl+Alt: Alt wins, as on the PC
        // Meta (modifiers 9 to 16) is Alt, whatever it comes with
        {"xterm", "\x1b[21;9~", {ext(113)}},
        {"xterm", "\x1b[21;10~", {ext(113)}},
        {"xterm", "\x1b[21;11~", {ext(113)}},
        {"xterm", "\x1b[21;12~", {ext(113)}},
        {"xterm", "\x1b[21;13~", {ext(113)}},
        {"xterm", "\x1b[21;14~", {ext(113)}},
        {"xterm", "\x1b[21;15~", {ext(113)}},
        {"xterm", "\x1b[21;16~", {ext(113)}},
        {"xterm", "\x1b[1;9A", {ext(152)}},
        {"xterm", "\x1b[1;13P", {ext(104)}},
        {"xterm", "\x1b[23~", {ext(133)}},
        {"xterm", "\x1b[24;2~", {ext(136)}},
        {"xterm", "\x1b[A", {ext(72)}},
        {"xterm", "\x1b[B", {ext(80)}},
        {"xterm", "\x1b[D", {ext(75)}},
        {"xterm", "\x1b[C", {ext(77)}},
        {"xterm", "\x1bOA", {ext(72)}},
        {"xterm", "\x1b[1;5C", {ext(116)}},
        {"xterm", "\x1b[1;2A", {ext(72)}},
        {"xterm", "\x1b[1;3B", {ext(160)}},
        {"xterm", "\x1b[H", {ext(71)}},
        {"xterm", "\x1b[F", {ext(79)}},
        {"xterm", "\x1bOH", {ext(71)}},
        {"xterm", "\x1b[5~", {ext(73)}},
        {"xterm", "\x1b[6~", {ext(81)}},
        {"xterm", "\x1b[2~", {ext(82)}},
        {"xterm", "\x1b[3~", {ext(83)}},
        {"xterm", "\x1b[3;5~", {ext(147)}},
        {"xterm", "\x1b[Z", {ext(15)}},
        {"xterm", "\x1bOM", {ch('\r')}},
        {"xterm", "\x1bOq", {ch('1')}},
        // VT220
        {"vt220", "\x1b[11~", {ext(59)}},
        {"vt220", "\x1b[14~", {ext(62)}},
        {"vt220", "\x1b[1~", {ext(71)}},
        {"vt220", "\x1b[4~", {ext(79)}},
        // rxvt
        {"rxvt", "\x1b[7~", {ext(71)}},
        {"rxvt", "\x1b[8~", {ext(79)}},
        {"rxvt", "\x1b[11^", {ext(94)}},
        {"rxvt", "\x1b[23$", {ext(135)}},
        {"rxvt", "\x1b[28~", {ext(88)}},
        {"rxvt", "\x1b[34~", {ext(93)}},
        {"rxvt", "\x1b[a", {ext(72)}},
        {"rxvt", "\x1bOd", {ext(115)}},
        {"rxvt", "\x1b[2^", {ext(146)}},
        {"rxvt", "\x1b[5@", {ext(132)}},
        // Linux console
        {"linux", "\x1b[[A", {ext(59)}},
        {"linux", "\x1b[[E", {ext(63)}},
        {"linux", "\x1b[25~", {ext(86)}},
        {"linux", "\x1b[28~", {ext(88)}},
        {"linux", "\x1b[1~", {ext(71)}},
        // ordinary keys
        {"keys", "a", {ch('a')}},
        {"keys", "Z", {ch('Z')}},
        {"keys", "\r", {ch('\r')}},
        {"keys", "\x7f", {ch('\b')}},
        {"keys", "\b", {ch('\b')}},
        {"keys", "\t", {ch('\t')}},
        {"keys", "\x03", {ch('\x03')}}, // Ctrl+C is a key like any other
        {"keys", "\x1a", {ch('\x1a')}},
        {"keys", "\0"s, {ext(3)}},
        // typed UTF-8, back to code page 437
        {"utf8", "\xc3\xa9", {ch('\x82')}},
        {"utf8", "\xc3\x9f", {ch('\xe1')}},
        {"utf8", "\xc2\xa3", {ch('\x9c')}},
        {"utf8", "\xe2\x95\x90", {ch('\xcd')}},
        {"utf8", "\xe2\x82\xac", {}}, // the euro sign: no such character
        {"utf8",
         "\xff"
         "a",
         {ch('a')}},
        // Alt as an Escape prefix
        {"alt",
         "\x1b"
         "a",
         {ext(30)}},
        {"alt", "\x1bX", {ext(45)}},
        {"alt",
         "\x1b"
         "1",
         {ext(120)}},
        {"alt",
         "\x1b"
         "0",
         {ext(129)}},
        {"alt", "\x1b=", {ext(131)}},
        {"alt", "\x1b-", {ext(130)}},
        {"alt", "\x1b\r", {ext(28)}},
        {"alt", "\x1b\x7f", {ext(14)}},
        {"alt", "\x1b\b", {ext(14)}},
        {"alt", "\x1b\t", {ext(165)}},
        {"alt", "\x1b;", {ext(39)}},
        {"alt", "\x1b/", {ext(53)}},
        {"alt", "\x1bm", {ext(50)}},
        {"alt", "\x1bp", {ext(25)}},
        {"alt", "\x1bl", {ext(38)}},
        // typed ahead: order kept, nothing merged
        {"queue", "ab\x1b[Ac", {ch('a'), ch('b'), ext(72), ch('c')}},
        {"queue", "\x1b\x1bOP", {ch('\x1b'), ext(59)}},
        {"queue", "\x1b[21~\x1b[21~", {ext(68), ext(68)}},
        {"queue", "\x1b[15;2~\r\xc3\xa9", {ext(88), ch('\r'), ch('\x82')}},
        // reports and keys nobody asked for are swallowed whole
        {"noise", "\x1b[200~x", {ch('x')}},
        {"noise", "\x1b[99~", {}},
        {"noise", "\x1b[[Z", {}},
        // the function keys that share the answers' shapes
        {"xterm", "\x1b[1;1R", {ext(61)}},
        {"xterm", "\x1b[R", {ext(61)}},
        {"xterm", "\x1b[1;5S", {ext(97)}},
        {"xterm", "\x1b[2;5R", {}},
    };
    return table;
}

// Any case given to this suite runs through all three tests below, so a new row is checked whole
// and split without further code.
class DecodesWhole : public ::testing::TestWithParam<Case> {};

TEST_P(DecodesWhole, InOneRead) {
    KeyDecoder d;
    d.feed(GetParam().bytes);
    // No expire() is called here: a complete sequence has to be recognised from its bytes alone,
    // without waiting for a quiet time.
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(drain(d), GetParam().keys);
}

TEST_P(DecodesWhole, SplitAtEveryPoint) {
    const std::string& bytes = GetParam().bytes;
    // Both parts are non-empty: ESC O P is cut after 1 and after 2 bytes, and a case of a single
    // byte runs no round at all.
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        KeyDecoder d;
        std::vector<std::string> keys;
        d.feed(bytes.substr(0, cut));
        // Draining between the two feeds takes out the keys already complete, so the joined list
        // also checks that a cut neither loses, repeats nor reorders a key.
        for (auto& k : drain(d)) keys.push_back(k);
        d.feed(bytes.substr(cut));
        for (auto& k : drain(d)) keys.push_back(k);
        EXPECT_FALSE(d.pending()) << "cut at " << cut;
        EXPECT_EQ(keys, GetParam().keys) << "cut at " << cut;
    }
}

TEST_P(DecodesWhole, ByteByByte) {
    KeyDecoder d;
    std::vector<std::string> keys;
    for (char c : GetParam().bytes) {
        // The explicit length lets the NUL case through as one byte; a C string would be empty
        // there.
        d.feed(std::string_view(&c, 1));
        for (auto& k : drain(d)) keys.push_back(k);
    }
    EXPECT_EQ(keys, GetParam().keys);
}

// GoogleTest wants distinct names within an instantiation, so a second row with the same family
// and bytes would clash.
INSTANTIATE_TEST_SUITE_P(Families, DecodesWhole, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return test_name_of(spelled(info.param)); });

// A terminal's answers and reports are no keys; the key after one is.
std::vector<Case> answer_cases() {
    std::vector<Case> table;
    // The added x shows where the answer ends: a decoder that swallowed too much would lose it,
    // and one that stopped too early would deliver extra keys before it.
    for (const auto& answer : kTerminalAnswers)
        table.push_back({"answer", answer.bytes + "x", {ch('x')}});
    return table;
}

INSTANTIATE_TEST_SUITE_P(TerminalAnswers, DecodesWhole, ::testing::ValuesIn(answer_cases()),
                         [](const auto& info) { return test_name_of(spelled(info.param)); });

// An Escape alone may be the key itself, an Alt prefix or the start of a sequence, so it is held
// back until expire() settles it. The test calls expire() directly and needs no real waiting.
TEST(KeyDecoder, LoneEscapeWaitsForTheQuietTime) {
    KeyDecoder d;
    d.feed("\x1b");
    EXPECT_TRUE(d.pending());
    EXPECT_FALSE(d.has_key());
    d.expire();
    EXPECT_FALSE(d.pending());
    EXPECT_EQ(drain(d), std::vector<std::string>{ch('\x1b')});
}

TEST(KeyDecoder, AnExpiredStartOfASequenceIsAnAltKeyOrDropped) {
    struct {
        std::string bytes;
        std::vector<std::string> keys;
    } const table[] = {
        {"\x1b[", {ext(26)}}, // Alt+[
        {"\x1bO", {ext(24)}}, // Alt+O
        {"\x1b[1;", {}},      // cut short: dropped
        {"\xc3", {}},         // half a character: dropped
        {"x\x1b", {ch('x'), ch('\x1b')}},
    };
    for (const auto& c : table) {
        KeyDecoder d;
        d.feed(c.bytes);
        d.expire();
        EXPECT_EQ(drain(d), c.keys) << c.bytes.size();
        // The decoder is clean afterwards.
        d.feed("a");
        // An Escape left behind would show here, because ESC followed by a is Alt+A, ext(30), and
        // not a plain a.
        EXPECT_EQ(drain(d), std::vector<std::string>{ch('a')});
    }
}

// What a command gets: characters from 0x80 up as they were typed, whatever
// they are, and every other key as the program gets it.
TEST(KeyDecoder, ACommandGetsEveryCharacterAsTypedAndOtherKeysAsThePcs) {
    // These rows differ from what next() gives: there the euro sign yields no key and half a
    // character is dropped, while here both keep their bytes. Bytes that form no character come
    // out one by one, and DEL still becomes a backspace.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> keys;
    } table[] = {
        {"e acute", "\xc3\xa9", {"\xc3\xa9"}},
        {"the euro sign", "\xe2\x82\xac", {"\xe2\x82\xac"}},
        {"a face", "\xf0\x9f\x98\x80", {"\xf0\x9f\x98\x80"}},
        {"bytes that are no character",
         "\xff\xc3"
         "a",
         {"\xff", "\xc3", "a"}},
        {"half a character, cut short", "\xe2\x82", {"\xe2\x82"}},
        {"keys between them", "\x7f\xc3\xa9\x1bOP", {"\b", "\xc3\xa9", ext(59)}},
    };
    for (const auto& c : table) {
        KeyDecoder d;
        d.feed(c.bytes);
        // Needed for the row cut short, whose two bytes would otherwise still be waiting for a
        // third.
        d.expire();
        std::vector<std::string> keys;
        for (std::string k = d.next_for_command(); !k.empty(); k = d.next_for_command())
            keys.push_back(k);
        EXPECT_EQ(keys, c.keys) << c.name;
    }
}

TEST(KeyDecoder, TerminfoSequencesAddToTheBuiltInOnes) {
    KeyDecoderOptions options;
    options.extra_sequences = {{"\x1b[G", ch('5')},  // unknown to the tables
                               {"\x1b[A", ch('x')}}; // known: keeps its meaning
    KeyDecoder d(options);
    d.feed("\x1b[G\x1b[A");
    EXPECT_EQ(drain(d), (std::vector<std::string>{ch('5'), ext(72)}));
    // An added sequence must also survive a split between reads: ESC [ alone has to wait, and the
    // G then completes it.
    d.feed("\x1b[");
    d.feed("G");
    EXPECT_EQ(drain(d), std::vector<std::string>{ch('5')});
}

TEST(KeyDecoder, SingleByteCharsetsMapThroughTheirTable) {
    KeyDecoderOptions options;
    options.utf8 = false;
    // The table starts at byte 0x80, so byte 0xE9 has index 0x69.
    options.high_bytes[0xE9 - 0x80] = U'\u00E9'; // Latin-1 e acute
    KeyDecoder d(options);
    d.feed("\xe9\xa4z");
    // Two steps lead to the first key: 0xE9 becomes U+00E9 through the table, then 0x82 in code
    // page 437. Byte 0xA4 was given no entry and yields no key, and the z after it still arrives.
    EXPECT_EQ(drain(d), (std::vector<std::string>{ch('\x82'), ch('z')}));
}

} // namespace
} // namespace vt::testing
