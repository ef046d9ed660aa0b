// The input guard: what reaches the terminal emulator for a command's output.

#include "console/commands/vterm_input_guard.h"
#include "tests/support/case_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt::testing {
namespace {

using namespace std::string_literals;

// What the guard hands on, repeats written as <repeat N>.
class Transcript : public VtermInputGuard::Sink {
  public:
    void pass(std::string_view bytes) override { text.append(bytes); }
    // Written as a mark, so that the expected text also fixes where a repeat falls between the
    // bytes passed on.
    void repeat(int count) override { text += "<repeat " + std::to_string(count) + ">"; }
    std::string text;
};

// Each string in feeds is a read of its own, all given to the same guard, and handed_on is
// everything the sink received, joined. Cases with several feeds test a sequence or character cut
// between reads.
struct GuardCase {
    const char* name;
    std::vector<std::string> feeds;
    std::string handed_on;
};
void PrintTo(const GuardCase& c, std::ostream* os) {
    *os << c.name;
}

// A sequence may carry 16 parameters. In the long colour case the first 12 values and the five of
// the background make 17, so the guard splits before 48 and keeps both colours whole. Other
// sequences past 16 are dropped, and numbers stop at 65535. Bytes of an invalid form are replaced
// one by one by EF BF BD: E0 9F BF gives three. A valid start broken off, such as E2 82 before Z,
// gives one, and the Z stays. The case with NUL bytes needs the s suffix, as a plain literal would
// end at the first.
const GuardCase kGuardCases[] = {
    {"PlainTextAndControlsPassAsTheyAre", {"hello\r\n\tA\a"}, "hello\r\n\tA\a"},
    {"SixteenParametersPass",
     {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16H"},
     "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16H"},
    {"SeventeenParametersDropTheSequence",
     {"a\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17Hb"},
     "ab"},
    {"ALongColourSequenceIsSplitWithEachColourWhole",
     {"\x1b[0;1;3;4;5;7;9;38;2;255;0;0;48;2;0;0;255mhello\n"},
     "\x1b[0;1;3;4;5;7;9;38;2;255;0;0m\x1b[48;2;0;0;255mhello\n"},
    {"ColoursWithColonsTakeThePlainForm",
     {"\x1b[38:2::1:2:3;48:5:4;4:3m"},
     "\x1b[38;2;1;2;3;48;5;4;4:3m"},
    {"AnIncompleteColourIsDropped", {"\x1b[1;38;2;9m"}, "\x1b[1m"},
    {"TheUnderlineColourIsDroppedNotReadAsAttributes", {"\x1b[58;2;1;0;0;7m"}, "\x1b[7m"},
    {"EmptyColourSequenceStaysAReset", {"\x1b[m\x1b[;1m"}, "\x1b[m\x1b[;1m"},
    {"HugeNumbersAreCutDown", {"\x1b[286202071L"}, "\x1b[65535L"},
    {"RepeatIsHandedOnAsACount",
     {"x\x1b[5b\x1b[b\x1b[0b\x1b[322878b"},
     "x<repeat 5><repeat 1><repeat 1><repeat 65535>"},
    {"TheOldestAlternateScreenModeTakesTheEmulatorsNumber",
     {"\x1b[?47h\x1b[?1;47l\x1b[47h"},
     "\x1b[?1047h\x1b[?1;1047l\x1b[47h"},
    {"RepeatAfterAControlOrAtTheStartHasNothingToRepeat",
     {"\x1b[5bx\n\x1b[5by\x1b[1m\x1b[2b"},
     "x\ny\x1b[1m<repeat 2>"},
    {"RepeatWithALeaderIsNotARepeat", {"\x1b[?5b"}, "\x1b[?5b"},
    {"BrokenCharactersEndAtControls",
     {"\xc2\x1b[4h\x1bh\x9b\x33"},
     "\xef\xbf\xbd\x1b[4h\x1bh\xef\xbf\xbd\x33"},
    {"C1ControlsWrittenAsUtf8AreDropped", {"a\xc2\x9b\x62\xc2\x85"}, "ab"},
    {"OverlongAndSurrogateFormsAreReplaced",
     {"\xc0\x9b\xed\xa0\x80"},
     "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    // At each edge of each first byte's range: the character just inside
    // passes, the one just outside is replaced byte by byte.
    {"TheSmallestCharacterOfEachLengthPasses",
     {"\xc2\xa0\xe0\xa0\x80\xe1\x80\x80\xf0\x90\x80\x80"},
     "\xc2\xa0\xe0\xa0\x80\xe1\x80\x80\xf0\x90\x80\x80"},
    {"TheLargestCharacterOfEachLengthPasses",
     {"\xdf\xbf\xed\x9f\xbf\xef\xbf\xbd\xf4\x8f\xbf\xbf"},
     "\xdf\xbf\xed\x9f\xbf\xef\xbf\xbd\xf4\x8f\xbf\xbf"},
    {"OverlongThreeByteFormIsReplaced", {"a\xe0\x9f\xbf"}, "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    {"OverlongFourByteFormIsReplaced",
     {"a\xf0\x8f\xbf\xbf"},
     "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    {"OverlongTwoByteFormIsReplaced", {"a\xc1\xbf"}, "a\xef\xbf\xbd\xef\xbf\xbd"},
    {"CodePointsPastTheLastAreReplaced",
     {"\xf4\x90\x80\x80\xf5\x80"},
     "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    {"ACharacterBrokenOffByAnAsciiByteIsReplacedAndTheByteKept",
     {"\xe2\x82Z\xe1Y\xe2\x82\xc3\xa9"},
     "\xef\xbf\xbdZ\xef\xbf\xbdY\xef\xbf\xbd\xc3\xa9"},
    {"ACharacterCutBetweenReadsComesWhole", {"\xe2\x94", "\x80"}, "\xe2\x94\x80"},
    {"ASequenceCutBetweenReadsComesWhole", {"\x1b[3", "1", "m"}, "\x1b[31m"},
    {"StringsAreDroppedWhole",
     {"a\x1b]0;title\x07"
      "b\x1b]2;t\x1b\\c\x1bPq#0\x1b\\d\x1b_x\x1b\\e"},
     "abcde"},
    {"AnEscapeInsideAStringStartsANewSequence", {"\x1b]0;t\x1b[1mx"}, "\x1b[1mx"},
    {"ControlsInsideASequenceActFirst", {"\x1b[1\n2A"}, "\n\x1b[12A"},
    {"CancelEndsASequence",
     {"\x1b[1\x18"
      "A\x1b[2\x1a"
      "B"},
     "AB"},
    {"NulAndDeleteAreIgnored",
     {"a\x00\x7f"
      "b\x1b[\x00"
      "1m"s},
     "ab\x1b[1m"},
    {"AnInvalidByteDropsTheSequence", {"\x1b[1?2hx\x1b[1\xffmy"}, "2hxmy"},
    {"CharacterSetsAreNamedButIntroducersAfterIntermediatesAreNot",
     {"\x1b(0q\x1b(B\x1b*[3b"},
     "\x1b(0q\x1b(B3b"},
    {"EscapesWithoutIntermediatesPass",
     {"\x1b"
      "7\x1b"
      "8\x1b"
      "M\x1b"
      "c"},
     "\x1b"
     "7\x1b"
     "8\x1b"
     "M\x1b"
     "c"},
};

class InputGuard : public ::testing::TestWithParam<GuardCase> {};

TEST_P(InputGuard, HandsOnOnlyWhatTheEmulatorCanTake) {
    // A new guard for each case, since it remembers half-read sequences and whether there is a
    // character to repeat: after x and a line end a repeat is dropped, but after y and a colour
    // sequence it still counts.
    VtermInputGuard guard;
    Transcript sink;
    // The guard keeps an unfinished sequence from one feed to the next: ESC [ 3, then 1, then m
    // must come out joined as ESC [ 31 m.
    for (const std::string& bytes : GetParam().feeds) guard.feed(bytes, sink);
    // Only the joined text is compared, so a split of the passed bytes over several calls makes no
    // difference.
    EXPECT_EQ(sink.text, GetParam().handed_on);
}

INSTANTIATE_TEST_SUITE_P(Cases, InputGuard, ::testing::ValuesIn(kGuardCases), CaseName());

} // namespace
} // namespace vt::testing
