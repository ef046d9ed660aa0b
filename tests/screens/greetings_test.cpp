// F8: the greetings screen, shown until Escape.

#include "screens/source_size.h"
#include "tests/support/crlf.h"
#include "tests/support/keys.h"
#include "tests/support/program_run.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vt::testing {
namespace {

// The greetings screen as it stood when its wait read the closing Escape.
struct Greetings {
    Frame screen{};
    bool led_until_escape = false;
};

// F8, then an Escape that only ends the LED animation before the screen, then
// keys that the screen's wait drops, then the Escape that ends it.
Greetings show(ProgramRun& run) {
    for (const std::string& k :
         {kF8, kEscape, std::string("q"), kF2, kF10, std::string("\r"), kEscape})
        run.key(k);
    Greetings seen;
    int escapes = 0;
    run.keys.on_key = [&](const std::string& k) {
        if (k == kEscape && ++escapes == 2) {
            seen.screen = run.screen().cells();
            seen.led_until_escape = run.app->flags().led_until_escape;
        }
    };
    run.go();
    return seen;
}

std::string text(const Frame& f, int row) {
    std::string s;
    for (const Cell& c : f[row - 1]) s.push_back(static_cast<char>(c.ch));
    return s;
}

// The text of a row without the blanks after it.
std::string trimmed(const Frame& f, int row) {
    std::string s = text(f, row);
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST(Greetings, EachRowStandsAtItsColumnsInItsColour) {
    ProgramRun run(config_with(kNoWaiting));
    const Greetings g = show(run);
    ASSERT_TRUE(g.led_until_escape);

    const struct {
        int row;
        std::size_t length;
        int fg;
    } rows[] = {{5, 59, 14},  {6, 72, 14},  {7, 59, 14},  {8, 70, 14}, {9, 58, 14},
                {11, 67, 15}, {12, 36, 15}, {14, 41, 15}, {16, 71, 3}, {17, 62, 3}};
    for (const auto& r : rows) {
        const std::string t = trimmed(g.screen, r.row);
        // Row 11 may end in blanks of its own; row 8 ends in one.
        if (r.row != 11) {
            EXPECT_EQ(t.size(), r.length) << "row " << r.row;
        }
        const std::size_t first = t.find_first_not_of(' ');
        for (std::size_t c = first; c < t.size(); ++c)
            EXPECT_EQ(g.screen[r.row - 1][c].attr, make_attribute(r.fg, 0))
                << "row " << r.row << " col " << c + 1;
    }
    EXPECT_EQ(text(g.screen, 6).substr(61, 11), "Version 2.2");
    EXPECT_EQ(text(g.screen, 8).substr(63, 8), "(Final) ");
    EXPECT_NE(text(g.screen, 14).find("VELO-TAR"), std::string::npos);
    for (int row : {12, 14}) EXPECT_EQ(text(g.screen, row).find_first_not_of(' '), 7u) << row;

    // The contact lines: request from column 8, labels from 36 with the colon
    // on 47, addresses from 49.
    for (int row : {16, 17}) {
        const std::string t = text(g.screen, row);
        EXPECT_NE(t[35], ' ') << row;
        EXPECT_EQ(t[46], ':') << row;
        EXPECT_EQ(t[47], ' ') << row;
        EXPECT_NE(t.find("@example.org", 48), std::string::npos) << row;
    }
    EXPECT_EQ(text(g.screen, 16)[7], 'P');

    // The greetings: a word from column 8, then call sign, name and role from
    // columns 16, 24 and 34; the closing line from column 16.
    EXPECT_NE(text(g.screen, 19)[7], ' ');
    for (int row = 19; row <= 21; ++row) {
        const std::string t = text(g.screen, row);
        EXPECT_EQ(t.substr(14, 3), " N0") << row;
        EXPECT_EQ(t.substr(15, 7), "N0CALL ") << row << ": only the placeholder call sign";
        EXPECT_EQ(t[22], ' ') << row;
        EXPECT_NE(t[23], ' ') << row;
        EXPECT_EQ(t[32], ' ') << row;
        EXPECT_NE(t[33], ' ') << row;
        EXPECT_EQ(g.screen[row - 1][15].attr, make_attribute(7, 0)) << row;
    }
    EXPECT_EQ(text(g.screen, 22).find_first_not_of(' '), 15u);
    for (int row : {10, 13, 15, 18, 23, 24, 25})
        EXPECT_EQ(text(g.screen, row), std::string(80, ' ')) << row;
}

TEST(Greetings, BlockLettersAreHalfBlocksWithOneShadowEach) {
    ProgramRun run(config_with(kNoWaiting));
    const Greetings g = show(run);
    const int first[] = {6, 8, 8, 8, 8};
    const int last[] = {59, 59, 59, 59, 58};
    for (int i = 0; i < 5; ++i) {
        const std::string t = text(g.screen, 5 + i).substr(0, 59);
        const std::size_t lo = t.find_first_not_of(' ');
        const std::size_t hi = t.find_last_not_of(' ');
        EXPECT_EQ(static_cast<int>(lo) + 1, first[i]) << "row " << i + 1;
        EXPECT_EQ(static_cast<int>(hi) + 1, last[i]) << "row " << i + 1;
        for (std::size_t c = 0; c < t.size(); ++c) {
            const unsigned char ch = static_cast<unsigned char>(t[c]);
            ASSERT_TRUE(ch == 0xDF || ch == '\\' || ch == ' ') << "row " << i + 1 << " col " << c;
            if (ch == '\\') {
                EXPECT_EQ(static_cast<unsigned char>(t[c - 1]), 0xDF);
            }
            if (ch == 0xDF) {
                const unsigned char next = c + 1 < t.size() ? t[c + 1] : ' ';
                EXPECT_TRUE(next == 0xDF || next == '\\') << "row " << i + 1 << " col " << c;
            }
        }
    }
}

TEST(Greetings, SourceNoteStatesTheCountMadeAtBuildTime) {
    ProgramRun run(config_with(kNoWaiting));
    const Greetings g = show(run);
    const std::string expected =
        "       The source of this program: " + std::to_string(kSourceLines) + " lines, " +
        std::to_string(kSourceBytes) + " bytes.";
    EXPECT_EQ(text(g.screen, 11), expected + std::string(80 - expected.size(), ' '));
    EXPECT_GT(kSourceLines, 1000);
    EXPECT_GT(kSourceBytes, 30 * kSourceLines);
}

// The build's count, run on a small tree: line feeds, a last line without
// one, an empty file, nested folders, and files that are not counted (not
// sources, another folder, the tests' stand-ins).
TEST(SourceCount, CountsLinesAndBytesOfHeadersAndSources) {
    TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories("tree/one/deeper");
    fs::create_directories("tree/two");
    fs::create_directories("tree/other");
    write_file("tree/one/a.h", "alpha\nbeta\n");                // 2 lines, 11 bytes
    write_file("tree/one/deeper/b.cpp", "x;\r\n\r\nlast line"); // 3 lines, 15 bytes
    write_file("tree/two/empty.cpp", "");                       // 0 lines
    write_file("tree/two/notes.txt", "not\ncounted\n");
    write_file("tree/other/c.cpp", "not counted either\n");
    fs::create_directories("tree/one/testing");
    write_file("tree/one/testing/stand_in.cpp", "a test's stand-in\n");
    const std::string command =
        "cmake -DSOURCE_DIR=tree -DFOLDERS=one,two -DOUTPUT=out/size.cpp "
        "-DSTAMP=out/stamp -P " VELOTAR_SOURCE_DIR "/screens/count_source.cmake";
    fs::create_directories("out");
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string source = read_file("out/size.cpp");
    EXPECT_NE(source.find("kSourceLines = 5;"), std::string::npos) << source;
    EXPECT_NE(source.find("kSourceBytes = 26;"), std::string::npos) << source;
}

TEST(Greetings, EscapeReturnsToTheMenuWithOtherKeysDropped) {
    ProgramRun run(config_with(kNoWaiting));
    show(run);
    ASSERT_TRUE(run.exhausted) << "F10 read by the greetings must not quit";
    EXPECT_EQ(run.app->startups(), 1) << "F2 read by the greetings must not open the editor";
    EXPECT_FALSE(run.app->flags().led_until_escape);
    EXPECT_EQ(run.app->console().keyboard_flags(), 0);
    EXPECT_TRUE(run.app->console().interval_timer_is_on() == false);
    const ScreenModel& s = run.screen();
    EXPECT_EQ(cells_text(s, 23, 53, 64), "F8Greetings ");
    EXPECT_EQ(cells_text(s, 6, 5, 13), "COM-poort");
    // Only the wipe's blanks remain where the greetings stood.
    EXPECT_EQ(row_text(s, 19), std::string(80, ' '));
    EXPECT_EQ(row_text(s, 2), std::string(80, ' ')) << "the corner mark went with the wipe";
    EXPECT_EQ(s.window_top(), 2);
}

} // namespace
} // namespace vt::testing
