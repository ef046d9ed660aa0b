// The PC keyboard's extended keys, held against the documents rather than
// against the program's own table: what an xterm sends for a key (its control
// sequences, modifier parameter 2 Shift, 3 Alt, 5 Ctrl, 6 Ctrl+Shift) and
// the scan code the IBM PC's BIOS gives for it, typed here in the hex the
// PC's references list. Each case is checked where the program meets it: the
// terminal's key decoder, xterm's terminfo entry, and the keys handed on to a
// command's terminal.
#include "console/commands/vterm_model_writer.h"
#include "console/key_text.h"
#include "console/screen_model.h"
#include "console/terminal/capabilities.h"
#include "console/terminal/key_decoder.h"
#include "tests/support/case_names.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace vt::testing {
namespace {

// Which way a case holds: a sequence the terminal sends that the decoder
// reads, one the emulator sends for the key, or both.
enum Way { from_terminal = 1, to_command = 2, both = 3 };

// One key as both suites see it: the bytes in sequence on one side, the scan code that
// extended_key() wraps on the other. The same row serves as input in one direction and as the
// expected result in the other.
struct KeyCase {
    const char* name;
    // A std::string and not a char pointer, because the NUL key's sequence is a single zero byte,
    // which a C string would show as empty.
    std::string sequence;
    int scan;
    // A bit set: both is 3, the sum of the two directions, so a mask test picks it for either
    // suite.
    Way way;
};

// GoogleTest finds this by argument-dependent lookup, so a failure prints the key's name instead
// of the struct's raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

// Where two sequences share a scan code, only one can come back from it: Ctrl Shift F3 decodes to
// 0x60 like Ctrl F3, so its row is from_terminal only. Literals such as "\x1b" "a" are split
// because a hex escape takes every hex digit after it: a, 1 and 0 would be swallowed, while q or m
// ends the escape by itself.
const KeyCase kCases[] = {
    {"F1", "\x1bOP", 0x3B, both},
    {"F4", "\x1bOS", 0x3E, both},
    {"F5", "\x1b[15~", 0x3F, both},
    {"F10", "\x1b[21~", 0x44, both},
    {"F11", "\x1b[23~", 0x85, both},
    {"F12", "\x1b[24~", 0x86, both},
    {"Shift F1", "\x1b[1;2P", 0x54, both},
    {"Shift F10", "\x1b[21;2~", 0x5D, both},
    {"Shift F12", "\x1b[24;2~", 0x88, both},
    {"Ctrl F1", "\x1b[1;5P", 0x5E, both},
    {"Ctrl F5", "\x1b[15;5~", 0x62, both},
    {"Ctrl F11", "\x1b[23;5~", 0x89, both},
    {"Ctrl Shift F3 is Ctrl F3", "\x1b[1;6R", 0x60, from_terminal},
    {"Alt F1", "\x1b[1;3P", 0x68, both},
    {"Alt F10", "\x1b[21;3~", 0x71, both},
    {"Alt F11", "\x1b[23;3~", 0x8B, both},
    {"Alt F12", "\x1b[24;3~", 0x8C, both},
    {"Up", "\x1b[A", 0x48, both},
    {"Down", "\x1b[B", 0x50, both},
    {"Right", "\x1b[C", 0x4D, both},
    {"Left", "\x1b[D", 0x4B, both},
    {"Home", "\x1b[H", 0x47, both},
    {"End", "\x1b[F", 0x4F, both},
    {"Insert", "\x1b[2~", 0x52, both},
    {"Delete", "\x1b[3~", 0x53, both},
    {"Page Up", "\x1b[5~", 0x49, both},
    {"Page Down", "\x1b[6~", 0x51, both},
    {"Shift Up is Up", "\x1b[1;2A", 0x48, from_terminal},
    {"Ctrl Up", "\x1b[1;5A", 0x8D, both},
    {"Ctrl Down", "\x1b[1;5B", 0x91, both},
    {"Ctrl Right", "\x1b[1;5C", 0x74, both},
    {"Ctrl Left", "\x1b[1;5D", 0x73, both},
    {"Ctrl Home", "\x1b[1;5H", 0x77, both},
    {"Ctrl End", "\x1b[1;5F", 0x75, both},
    {"Ctrl Insert", "\x1b[2;5~", 0x92, both},
    {"Ctrl Delete", "\x1b[3;5~", 0x93, both},
    {"Ctrl Page Up", "\x1b[5;5~", 0x84, both},
    {"Ctrl Page Down", "\x1b[6;5~", 0x76, both},
    {"Alt Up", "\x1b[1;3A", 0x98, both},
    {"Alt Down", "\x1b[1;3B", 0xA0, both},
    {"Alt Right", "\x1b[1;3C", 0x9D, both},
    {"Alt Left", "\x1b[1;3D", 0x9B, both},
    {"Alt Home", "\x1b[1;3H", 0x97, both},
    {"Alt End", "\x1b[1;3F", 0x9F, both},
    {"Alt Insert", "\x1b[2;3~", 0xA2, both},
    {"Alt Delete", "\x1b[3;3~", 0xA3, both},
    {"Alt Page Up", "\x1b[5;3~", 0x99, both},
    {"Alt Page Down", "\x1b[6;3~", 0xA1, both},
    {"Shift Tab", "\x1b[Z", 0x0F, both},
    {"Ctrl Tab goes on as Tab", "\t", 0x94, to_command},
    {"Alt Tab", "\x1b\t", 0xA5, both},
    {"Alt Enter", "\x1b\r", 0x1C, both},
    {"Alt Backspace", "\x1b\x7f", 0x0E, both},
    {"Alt Q", "\x1bq", 0x10, both},
    {"Alt P", "\x1bp", 0x19, both},
    {"Alt A",
     "\x1b"
     "a",
     0x1E, both},
    {"Alt L", "\x1bl", 0x26, both},
    {"Alt Z", "\x1bz", 0x2C, both},
    {"Alt M", "\x1bm", 0x32, both},
    {"Alt shifted M", "\x1bM", 0x32, from_terminal},
    {"Alt 1",
     "\x1b"
     "1",
     0x78, both},
    {"Alt 0",
     "\x1b"
     "0",
     0x81, both},
    {"Alt minus", "\x1b-", 0x82, both},
    {"Alt equals", "\x1b=", 0x83, both},
    {"Alt semicolon", "\x1b;", 0x27, both},
    {"Alt slash", "\x1b/", 0x35, both},
    {"Ctrl 2, the NUL key", std::string(1, '\0'), 0x03, both},
};

// Asked for from_terminal (1), this takes rows marked 1 or 3 and passes over those marked 2, in
// table order.
std::vector<KeyCase> cases_that_hold(Way way) {
    std::vector<KeyCase> found;
    for (const KeyCase& c : kCases)
        if ((c.way & way) != 0) found.push_back(c);
    return found;
}

class FromTheTerminal : public ::testing::TestWithParam<KeyCase> {};

TEST_P(FromTheTerminal, TheSequenceDecodesToTheScanCode) {
    const KeyCase& c = GetParam();
    KeyDecoder decoder;
    decoder.feed(c.sequence);
    EXPECT_EQ(decoder.next(), extended_key(c.scan));
    // Nothing may be left over: a sequence recognised only in part could give the right key first
    // and its tail, such as "~", as further keys.
    EXPECT_FALSE(decoder.has_key());
}

INSTANTIATE_TEST_SUITE_P(PcKeys, FromTheTerminal,
                         ::testing::ValuesIn(cases_that_hold(from_terminal)), CaseName());

class ToTheCommand : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ToTheCommand, TheScanCodeGoesOnAsTheTerminalsSequence) {
    const KeyCase& c = GetParam();
    ScreenModel model;
    VtermModelWriter writer(model);
    // The writer has been fed no output, so its terminal is still in its starting modes; the
    // arrows are therefore expected as ESC [ A and not in the ESC O A form of application mode.
    writer.press(extended_key(c.scan));
    EXPECT_EQ(writer.take_input(), c.sequence);
}

INSTANTIATE_TEST_SUITE_P(PcKeys, ToTheCommand, ::testing::ValuesIn(cases_that_hold(to_command)),
                         CaseName());

// The keys xterm's terminfo entry lists (kf13, kri, kcbt, ...) as the decoder
// is given them, read in a child process: the entry is loaded once per
// process.
std::map<std::string, std::string> xterm_terminfo_keys() {
    int out[2];
    // An empty map stands for failure here, and the caller asserts against it.
    if (pipe(out) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        // Has to come before terminfo_key_sequences() is called; being in the child, it leaves the
        // test process's own TERM alone.
        setenv("TERM", "xterm", 1);
        std::string text;
        // Two lines for each key, sequence then key text, so neither may contain a newline.
        for (const auto& [sequence, key] : terminfo_key_sequences())
            text += sequence + '\n' + key + '\n';
        (void)!write(out[1], text.data(), text.size());
        // _exit and not exit or return: the child must not run the remaining tests or flush output
        // buffers copied from the parent.
        _exit(0);
    }
    // While the parent keeps its own write end open, read() never reports end of file and the loop
    // below would hang.
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    // Waits only after draining the pipe; the other way round, a child with more text than the
    // pipe holds would block in write() while the parent blocked here.
    waitpid(child, nullptr, 0);
    std::map<std::string, std::string> keys;
    // With a sequence of 3 bytes and a key of 2, end_sequence is 3, end_key is 6, the key is the 2
    // bytes from 4, and the next pair starts at 7. A pair that lacks its second newline is
    // dropped.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end_sequence = text.find('\n', at);
        const std::size_t end_key = text.find('\n', end_sequence + 1);
        if (end_sequence == std::string::npos || end_key == std::string::npos) break;
        keys[text.substr(at, end_sequence - at)] =
            text.substr(end_sequence + 1, end_key - end_sequence - 1);
        at = end_key + 1;
    }
    return keys;
}

// The lookup goes by sequence; cap only labels failures. xterm's entry numbers function keys in
// twelves by modifier: kf13 on is Shift, kf25 Ctrl, kf37 Ctrl+Shift, kf49 Alt. So kf17 is Shift
// F5, 0x54 + 4 = 0x58, and kf37 gives the same 0x5E as kf25.
TEST(PcKeys, XtermsTerminfoKeysGiveTheirScanCodes) {
    const struct {
        const char* cap;
        const char* sequence;
        int scan;
    } cases[] = {
        {"kf1", "\x1bOP", 0x3B},      {"kf11", "\x1b[23~", 0x85},   {"kf13", "\x1b[1;2P", 0x54},
        {"kf17", "\x1b[15;2~", 0x58}, {"kf24", "\x1b[24;2~", 0x88}, {"kf25", "\x1b[1;5P", 0x5E},
        {"kf35", "\x1b[23;5~", 0x89}, {"kf37", "\x1b[1;6P", 0x5E},  {"kf49", "\x1b[1;3P", 0x68},
        {"kf59", "\x1b[23;3~", 0x8B}, {"kcuu1", "\x1bOA", 0x48},    {"kri", "\x1b[1;2A", 0x48},
        {"khome", "\x1bOH", 0x47},    {"kend", "\x1bOF", 0x4F},     {"kpp", "\x1b[5~", 0x49},
        {"kich1", "\x1b[2~", 0x52},   {"kDC", "\x1b[3;2~", 0x53},   {"kNXT", "\x1b[6;2~", 0x51},
        {"kcbt", "\x1b[Z", 0x0F},
    };
    const auto keys = xterm_terminfo_keys();
    ASSERT_FALSE(keys.empty()) << "no terminfo entry for xterm";
    for (const auto& c : cases) {
        const auto found = keys.find(c.sequence);
        // An assertion that ends the test, since the next line dereferences found.
        ASSERT_NE(found, keys.end()) << c.cap;
        EXPECT_EQ(found->second, extended_key(c.scan)) << c.cap;
    }
}

} // namespace
} // namespace vt::testing
