/*
 * Checks how velotar.cfg is read into a MenuConfig and how its default text is written. A reading
 * test enters a TempDir, puts a file under kConfigFileName, calls read_config and compares the
 * result with the defaults plus the changes a case expects. Reading has three outcomes here: true
 * with values, false when the SR flag comes out empty, and a RunError whose code is compared. The
 * reader takes items by position, so much of the data shows how one odd line moves the values
 * after it. The TempDir has to exist before the file is written, since the name is relative.
 */
#include "console/console.h"
#include "console/run_error.h"
#include "console/testing/headless.h"
#include "console/testing/temp_dir.h"
#include "console/text_file.h"
#include "settings/config_file.h"
#include "settings/credits.h"
#include "tests/support/case_names.h"
#include "tests/support/crlf.h"
#include "tests/support/failure_codes.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <map>
#include <string>

namespace vt::testing {
namespace {

// The values of the default file, written out in the tests rather than taken
// from the code that writes it: the shipped colours and program, and the
// timings.
MenuConfig defaults() {
    MenuConfig c = shipped_colours_config();
    c.autostart_seconds = 15;
    c.led_delay = 100;
    c.scroll_delay = 3000;
    c.escape_keyword = "";
    return c;
}

// Applies a case's change to a fresh copy of the defaults, so a case states just the fields that
// differ. The function must not be empty: calling an empty std::function throws.
MenuConfig defaults_with(const std::function<void(MenuConfig&)>& change) {
    MenuConfig c = defaults();
    change(c);
    return c;
}

// Compares field by field so that a failure names the setting. A field added to MenuConfig needs a
// line here, or the tests that rely on this will pass whatever it holds. Exact comparison suits
// the fractions used, since 7.5, 6.5 and 15.5 have exact binary forms.
void expect_config(const MenuConfig& want, const MenuConfig& got) {
    EXPECT_EQ(want.title_fg, got.title_fg);
    EXPECT_EQ(want.title_bg, got.title_bg);
    EXPECT_EQ(want.status_text_color, got.status_text_color);
    EXPECT_EQ(want.frame_color_1, got.frame_color_1);
    EXPECT_EQ(want.frame_color_2, got.frame_color_2);
    EXPECT_EQ(want.label_color, got.label_color);
    EXPECT_EQ(want.value_color, got.value_color);
    EXPECT_EQ(want.fkey_fg, got.fkey_fg);
    EXPECT_EQ(want.fkey_bg, got.fkey_bg);
    EXPECT_EQ(want.sr_flag_color, got.sr_flag_color);
    EXPECT_EQ(want.autostart_seconds, got.autostart_seconds);
    EXPECT_EQ(want.led_delay, got.led_delay);
    EXPECT_EQ(want.scroll_delay, got.scroll_delay);
    EXPECT_EQ(want.external_program, got.external_program);
    EXPECT_EQ(want.escape_keyword, got.escape_keyword);
}

// A value line that holds more than its value: every later value lands one
// item further on, and nothing fails. Each comment names the setting whose
// line (or comment) the value was read from.
MenuConfig shifted_by_one_line() {
    // With 15 Wit on title_fg's line, 15 is the value and Wit is taken where title_bg's comment
    // should come. That comment line is then read as title_bg.
    return defaults_with([](MenuConfig& c) {
        c.title_fg = 15;
        // The number ends at the blank after the #, and the rest of the line goes as the next
        // comment. Therefore status_text_color gets title_bg's own line, and from there up to
        // scroll_delay a value comes from the setting before it.
        c.title_bg = 0;          // the "#" of title_bg's comment
        c.status_text_color = 1; // title_bg's line
        c.frame_color_1 = 0;     // status_text_color's
        c.frame_color_2 = 7;     // frame_color_1's
        c.label_color = 8;       // frame_color_2's
        c.value_color = 3;       // label_color's
        c.fkey_fg = 15;          // value_color's
        c.fkey_bg = 0;           // fkey_fg's
        c.sr_flag_color = "3";   // fkey_bg's
        c.autostart_seconds = 0; // the "B" of sr_flag_color's
        c.led_delay = 15;        // autostart_seconds's
        c.scroll_delay = 100;    // led_delay's
        c.external_program = "# Hier kan men een EXTERN programma aangeven die met de functie";
        c.escape_keyword = "Command.com"; // external_program's
    });
}

TEST(DefaultConfigFile, IsTheBoxedFortyNineLineFile) {
    const std::string text = default_config_text();
    EXPECT_EQ(fixture("default.cfg"), text);

    const std::vector<std::string> lines = split_crlf(text);
    ASSERT_EQ(49u, lines.size());
    EXPECT_EQ(std::string(75, '#'), lines[0]);
    EXPECT_EQ(std::string(75, '#'), lines[15]);
    for (int i = 1; i < 15; ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        ASSERT_EQ(75u, lines[i].size());
        EXPECT_EQ('#', lines[i].front());
        EXPECT_EQ('#', lines[i].back());
        EXPECT_EQ(' ', lines[i][73]);
    }
    EXPECT_EQ("#" + std::string(73, ' ') + "#", lines[1]);
    EXPECT_EQ(lines[1], lines[3]);
    EXPECT_EQ(lines[1], lines[5]);
    // The loop above holds this line to 75 bytes. The text before the credit takes 59 and the end
    // 3, which leaves exactly 13 for kConfigCredit.
    EXPECT_EQ(std::string("# Velo-Tar v2.2 (Final)    Configfile   kleur/monochrome   ") +
                  std::string(kConfigCredit) + "  #",
              lines[2]);
    for (std::size_t i = 16; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        EXPECT_TRUE(lines[i].empty() || lines[i].back() != ' ');
    }
    EXPECT_EQ("# Timer autostart F5 in seconden  (0=UIT |  tussen 1 en 80000)",
              lines[cfg::comment_of(cfg::autostart_seconds) - 1]);
    EXPECT_EQ("", lines[cfg::escape_keyword - 1]);
    // The last line is empty but has its own CR LF: # and two line ends make 5 bytes. Without that
    // last pair the reader finds no 49th line and fails, as WithoutItsFinalEmptyLine shows.
    EXPECT_EQ("#\r\n\r\n", text.substr(text.size() - 5));
}

TEST(DefaultConfigFile, ReadsBackAsTheDefaults) {
    TempDir dir;
    write_file(kConfigFileName, default_config_text());
    MenuConfig config;
    ASSERT_TRUE(read_config(config));
    expect_config(defaults(), config);
}

// One altered file and what it must read as. The map's keys are line numbers counted from 1, each
// replacing that line of the shipped file; lines not named stay as shipped.
struct ReadCase {
    const char* name;
    std::map<int, std::string> lines;
    MenuConfig expected;
};
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ConfigReading, GivesTheValuesOfItsLines) {
    TempDir dir;
    write_file(kConfigFileName, config_with(kAsShipped, GetParam().lines));
    MenuConfig config;
    EXPECT_TRUE(read_config(config));
    expect_config(GetParam().expected, config);
}

// Each case changes a line or a few. Together they show that a number ends at a blank or a comma,
// that a text item ends at a comma unless quoted, and that what is left of the line becomes the
// next item. Blanks around an unquoted item are dropped; blanks inside quotes stay.
INSTANTIATE_TEST_SUITE_P(
    Quirks, ConfigReading,
    ::testing::Values(
        ReadCase{
            "NumberThenWordShiftsLaterValues", {{cfg::title_fg, "15 Wit"}}, shifted_by_one_line()},
        ReadCase{"NumberThenCommaLeavesTheRestAsALine",
                 {{cfg::title_fg, "15, 7"}},
                 shifted_by_one_line()},
        ReadCase{"TrailingCommaLeavesAnEmptyRest", {{cfg::title_fg, "15,"}}, shifted_by_one_line()},
        ReadCase{"BlanksAroundANumberDoNoHarm",
                 {{cfg::title_fg, "   15   "}, {cfg::title_bg, " 1"}},
                 defaults()},
        ReadCase{"FractionsStayAsRead",
                 {{cfg::title_fg, "7.5"}, {cfg::title_bg, "6.5"}, {cfg::autostart_seconds, "15.5"}},
                 defaults_with([](MenuConfig& c) {
                     c.title_fg = 7.5;
                     c.title_bg = 6.5;
                     c.autostart_seconds = 15.5;
                 })},
        ReadCase{"NumberFollowedByLettersIsTheNumber",
                 {{cfg::status_text_color, "12abc"},
                  {cfg::frame_color_1, "Wit"},
                  {cfg::frame_color_2, ""},
                  {cfg::led_delay, "-3E2x"}},
                 defaults_with([](MenuConfig& c) {
                     // Letters directly behind the digits are dropped with no shift, unlike a word
                     // after a blank. Text with no number in front, or no text at all, reads as 0.
                     c.status_text_color = 12;
                     c.frame_color_1 = 0;
                     c.frame_color_2 = 0;
                     // The exponent counts: -3E2 is -3 times 100. The x ends the number.
                     c.led_delay = -300;
                 })},
        ReadCase{"EscBetweenBlanksIsEsc",
                 {{cfg::escape_keyword, "  ESC  "}},
                 defaults_with([](MenuConfig& c) { c.escape_keyword = "ESC"; })},
        ReadCase{"LowerCaseEscIsKeptAsWritten",
                 {{cfg::escape_keyword, "esc"}},
                 defaults_with([](MenuConfig& c) { c.escape_keyword = "esc"; })},
        ReadCase{"EscWithMoreTextIsNotEsc",
                 {{cfg::escape_keyword, "ESC x"}},
                 defaults_with([](MenuConfig& c) { c.escape_keyword = "ESC x"; })},
        ReadCase{"ProgramWithOptionKeptWhole",
                 {{cfg::external_program, " NC.EXE /c   "}},
                 defaults_with([](MenuConfig& c) { c.external_program = "NC.EXE /c"; })},
        ReadCase{"CommaCutsTheProgramAndShiftsLine48",
                 {{cfg::external_program, "Command.com,/c dir"}},
                 defaults_with([](MenuConfig& c) {
                     c.external_program = "Command.com";
                     c.escape_keyword = "#";
                 })},
        ReadCase{"QuotesKeepTheComma",
                 {{cfg::external_program, "\"Command.com, /c dir \""}},
                 defaults_with([](MenuConfig& c) { c.external_program = "Command.com, /c dir "; })},
        ReadCase{"IgnoredLinesMayHoldAnything",
                 {{cfg::box_top, ""},
                  {cfg::box_top + 2, "15, 7 ,,"},
                  {cfg::box_bottom, "\"unclosed"},
                  {cfg::comment_of(cfg::title_fg), ""},
                  {cfg::comment_of(cfg::title_bg), "99"},
                  {cfg::comment_of(cfg::escape_keyword), ""}},
                 defaults()},
        ReadCase{"NulBytesAreOrdinaryBytes",
                 {{cfg::title_fg, std::string("1\0"
                                              "5",
                                              3)},
                  {cfg::external_program, std::string("Com\0mand", 8)}},
                 defaults_with([](MenuConfig& c) {
                     // The NUL ends the number after the 1, and the 5 behind it is not read as an
                     // item of its own. The literal is in two parts because \05 would be a single
                     // octal escape, and the length 3 keeps the NUL from ending the string.
                     c.title_fg = 1;
                     c.external_program = std::string("Com\0mand", 8);
                 })}),
    CaseName());

TEST(ConfigReading, UnixAndOldMacLineEndsReadLikeCrLf) {
    for (const std::string ending : {"\n", "\r"}) {
        TempDir dir;
        std::string text;
        for (const auto& line : split_crlf(default_config_text())) text += line + ending;
        write_file(kConfigFileName, text);
        MenuConfig config;
        ASSERT_TRUE(read_config(config));
        expect_config(defaults(), config);
    }
}

TEST(ConfigReading, AMegabyteLineIsCutNotHeldWhole) {
    TempDir dir;
    write_file(kConfigFileName,
               config_with(kAsShipped, {{cfg::comment_of(cfg::title_fg), std::string(1 << 20, '#')},
                                        {cfg::external_program, std::string(1 << 20, 'x')}}));
    MenuConfig config;
    ASSERT_TRUE(read_config(config));
    EXPECT_EQ(std::string(kMaxLineLength, 'x'), config.external_program);
    // Were the rest of the overlong program line taken as the next item, the # line after it would
    // land here. It is dropped instead, so nothing shifts.
    EXPECT_EQ("", config.escape_keyword);
    EXPECT_EQ(15, config.title_fg);
}

struct SrFlagCase {
    const char* name;
    std::string line;
};
void PrintTo(const SrFlagCase& c, std::ostream* os) {
    *os << c.name;
}

class EmptySrFlag : public ::testing::TestWithParam<SrFlagCase> {};

// An empty SR flag is reported by the return value and not by an exception. What comes before a
// first comma is the item, so a line such as ,B counts as empty as well.
TEST_P(EmptySrFlag, IsAWrongLine) {
    TempDir dir;
    write_file(kConfigFileName, config_with(kAsShipped, {{cfg::sr_flag_color, GetParam().line}}));
    MenuConfig config;
    EXPECT_FALSE(read_config(config));
    EXPECT_EQ("", config.sr_flag_color);
    // The file has been closed before the check: it can go at once.
    EXPECT_EQ(0, ::unlink(kConfigFileName));
}

INSTANTIATE_TEST_SUITE_P(Lines, EmptySrFlag,
                         ::testing::Values(SrFlagCase{"EmptyLine", ""},
                                           SrFlagCase{"OnlyBlanks", "    "},
                                           SrFlagCase{"CommaFirst", ",B"},
                                           SrFlagCase{"BlanksThenComma", "  , B"}),
                         CaseName());

// A way to prepare the file and the code that reading it must raise. prepare runs inside the
// test's own TempDir, and code 0 stands for a reading that raises nothing.
struct FailCase {
    const char* name;
    std::function<void()> prepare;
    int code;
};
void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(ConfigFailure, RaisesItsCode) {
    TempDir dir;
    GetParam().prepare();
    MenuConfig config;
    EXPECT_EQ(GetParam().code, error_code_of([&] { read_config(config); }));
}

std::string without_last_line() {
    std::string text = default_config_text();
    return text.substr(0, text.size() - 2);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ConfigFailure,
    ::testing::Values(
        FailCase{"Missing", [] {}, error_code::file_not_found},
        FailCase{"WithoutItsFinalEmptyLine",
                 [] { write_file(kConfigFileName, without_last_line()); },
                 error_code::input_past_end},
        FailCase{"LastLineWithoutLineEndIsStillALine",
                 [] { write_file(kConfigFileName, without_last_line() + "ESC"); }, 0},
        FailCase{"TwoLinesShort",
                 [] {
                     std::string text = without_last_line();
                     write_file(kConfigFileName, text.substr(0, text.size() - 3));
                 },
                 error_code::input_past_end},
        FailCase{"Empty", [] { write_file(kConfigFileName, ""); }, error_code::input_past_end},
        FailCase{"NoLineEndsAtAll", [] { write_file(kConfigFileName, std::string(1 << 20, '7')); },
                 error_code::input_past_end},
        FailCase{"ADirectory", [] { ::mkdir(kConfigFileName, 0755); },
                 error_code::path_file_access_error}),
    CaseName());

TEST(ConfigFailure, UnreadableFileIsPermissionDenied) {
    TempDir dir;
    write_file(kConfigFileName, default_config_text());
    ::chmod(kConfigFileName, 0);
    EXPECT_EQ(error_code::permission_denied, run_write_protected([] {
                  MenuConfig config;
                  read_config(config);
              }));
}

// One line taken out of the shipped file. The values are read by position,
// yet a missing line mostly costs one item: the comment line that moves into
// a value's place begins with "#", which reads as 0 (or is the text), and the
// number field stops at the blank after it, so the rest of that comment is
// taken as the next comment and the reading is back in step. Only where the
// comment is a bare "#" (above the external program's comment, and above the
// escape keyword) does the file run out before its last line: the wrong-line
// screen.
struct RemovedLineCase {
    const char* name;
    int first_line;
    int last_line;
    std::function<void(MenuConfig&)> change; // none: the file is too short
};
void PrintTo(const RemovedLineCase& c, std::ostream* os) {
    *os << c.name;
}

class RemovedLine : public ::testing::TestWithParam<RemovedLineCase> {};

std::string shipped_without_line(int number) {
    // number counts from 1 and must lie within the file, since erasing past the end is undefined.
    // Joining again ends each remaining line with CR LF, so nothing but the one line is lost.
    std::vector<std::string> lines = split_crlf(default_config_text());
    lines.erase(lines.begin() + (number - 1));
    return join_crlf(lines);
}

TEST_P(RemovedLine, CostsOneValueOrEndsOnTheWrongLineScreen) {
    const RemovedLineCase& c = GetParam();
    for (int number = c.first_line; number <= c.last_line; ++number) {
        SCOPED_TRACE("line " + std::to_string(number) + " removed");
        TempDir dir;
        write_file(kConfigFileName, shipped_without_line(number));
        MenuConfig config;
        // A case built with nullptr holds an empty function, which tests as false and means the
        // file runs out. The continue is needed as well: defaults_with would throw on calling it.
        if (!c.change) {
            EXPECT_EQ(error_code::input_past_end, error_code_of([&] { read_config(config); }));
            continue;
        }
        EXPECT_TRUE(read_config(config));
        expect_config(defaults_with(c.change), config);
    }
}

constexpr const char* kAutostartComment =
    "# Timer autostart F5 in seconden  (0=UIT |  tussen 1 en 80000)";

INSTANTIATE_TEST_SUITE_P(
    ShippedFile, RemovedLine,
    ::testing::Values(
        RemovedLineCase{"AnyOfLines1To19MakesTheTitleTextBlack", cfg::box_top, cfg::title_fg,
                        [](MenuConfig& c) { c.title_fg = 0; }},
        RemovedLineCase{"Line20Or21MakesTheTitleBarBlack", cfg::comment_of(cfg::title_bg),
                        cfg::title_bg, [](MenuConfig& c) { c.title_bg = 0; }},
        RemovedLineCase{"Line22Or23LeavesTheStatusHeadingsBlackAsShipped",
                        cfg::comment_of(cfg::status_text_color), cfg::status_text_color,
                        [](MenuConfig& c) { c.status_text_color = 0; }},
        RemovedLineCase{"Line24Or25MakesFrameLine1Black", cfg::comment_of(cfg::frame_color_1),
                        cfg::frame_color_1, [](MenuConfig& c) { c.frame_color_1 = 0; }},
        RemovedLineCase{"Line26Or27MakesFrameLine2Black", cfg::comment_of(cfg::frame_color_2),
                        cfg::frame_color_2, [](MenuConfig& c) { c.frame_color_2 = 0; }},
        RemovedLineCase{"Line28Or29MakesTheLabelsBlack", cfg::comment_of(cfg::label_color),
                        cfg::label_color, [](MenuConfig& c) { c.label_color = 0; }},
        RemovedLineCase{"Line30Or31MakesTheValuesBlack", cfg::comment_of(cfg::value_color),
                        cfg::value_color, [](MenuConfig& c) { c.value_color = 0; }},
        RemovedLineCase{"Line32Or33LeavesTheKeyTextBlackAsShipped", cfg::comment_of(cfg::fkey_fg),
                        cfg::fkey_fg, [](MenuConfig& c) { c.fkey_fg = 0; }},
        RemovedLineCase{"Line34Or35MakesTheKeyBarBlack", cfg::comment_of(cfg::fkey_bg),
                        cfg::fkey_bg, [](MenuConfig& c) { c.fkey_bg = 0; }},
        RemovedLineCase{"Line36Or37MakesLine38TheSrFlagAndTurnsTheAutostartOff",
                        cfg::comment_of(cfg::sr_flag_color), cfg::sr_flag_color,
                        [](MenuConfig& c) {
                            c.sr_flag_color = kAutostartComment;
                            c.autostart_seconds = 0;
                        }},
        RemovedLineCase{"Line38Or39TurnsTheAutostartOff", cfg::comment_of(cfg::autostart_seconds),
                        cfg::autostart_seconds, [](MenuConfig& c) { c.autostart_seconds = 0; }},
        RemovedLineCase{"Line40Or41TakesTheLedPausesAway", cfg::comment_of(cfg::led_delay),
                        cfg::led_delay, [](MenuConfig& c) { c.led_delay = 0; }},
        RemovedLineCase{"AnyOfLines42To49EndsTheFileTooEarly", cfg::comment_of(cfg::scroll_delay),
                        cfg::line_count, nullptr}),
    CaseName());

TEST(DefaultConfigFileWriting, WritesTheFileThenTellsAndEnds) {
    TempDir dir;
    Headless headless;
    Console console(headless.platform());
    console.console_color(2, 1);
    EXPECT_THROW(write_default_config(console), ProgramEnd);

    EXPECT_EQ(default_config_text(), read_file(kConfigFileName));
    EXPECT_EQ("\n" + std::string(kErrorBanner) +
                  "\n\nVELOTAR.CFG is now created, please configure first and start again!\n",
              headless.display.inline_text);
    // The banner in white on the background that was in force; the message
    // in light grey on black.
    const ScreenModel& screen = console.model();
    // The message ends with a line feed, so the cursor is one row below it. The banner stands two
    // rows above the message, with an empty row between.
    const int message_row = screen.row() - 1;
    EXPECT_EQ(make_attribute(15, 1), screen.at(message_row - 2, 1).attr);
    EXPECT_EQ(make_attribute(7, 0), screen.at(message_row, 1).attr);
    EXPECT_EQ(7, screen.fg());
    EXPECT_EQ(0, screen.bg());

    MenuConfig config;
    ASSERT_TRUE(read_config(config));
    expect_config(defaults(), config);
}

// The file is edited by hand: it gets the mode the umask leaves, as any file
// an editor makes, not a temporary file's.
TEST(DefaultConfigFileWriting, TheFileHasTheModeTheUmaskLeaves) {
    TempDir dir;
    // umask holds for the whole process, so the old value is kept and put back. The throw is
    // expected with EXPECT and not ASSERT, which would return before that.
    const mode_t saved = ::umask(027);
    Headless headless;
    Console console(headless.platform());
    EXPECT_THROW(write_default_config(console), ProgramEnd);
    ::umask(saved);
    struct stat st {};
    ASSERT_EQ(0, ::stat(kConfigFileName, &st));
    // 0666 without the bits of 027 is 0640. The mask 07777 removes the file type bits from
    // st_mode.
    EXPECT_EQ(0640u, st.st_mode & 07777);
}

TEST(DefaultConfigFileWriting, WriteProtectedDirectoryFailsBeforeAnyMessage) {
    TempDir dir;
    EXPECT_EQ(error_code::permission_denied, run_write_protected([] {
                  Headless headless;
                  Console console(headless.platform());
                  try {
                      write_default_config(console);
                  } catch (const RunError&) {
                      // The outcome comes back as a code, so text shown before the failure is
                      // turned into another exception; permission_denied then does not come back
                      // and the test fails.
                      if (!headless.display.inline_text.empty())
                          throw ProgramEnd{ExitStatus::failure};
                      throw;
                  }
              }));
    EXPECT_TRUE(dir.entries().empty());
}

} // namespace
} // namespace vt::testing
