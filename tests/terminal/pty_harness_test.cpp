// The harness itself: what a program writes must come back as cells, colours,
// cursor and exit status, or every end-to-end test would prove nothing.
#include "console/testing/pty_harness.h"

#include <gtest/gtest.h>

#include <csignal>

namespace vt::testing {
namespace {

PtyOptions shell(std::string script) {
    PtyOptions o;
    o.path = "/bin/sh";
    o.args = {"-c", std::move(script)};
    return o;
}

TEST(PtyHarness, ReadsCellsColoursAndCursorBack) {
    // Blue on red via 16 colours, then a VGA yellow via 24-bit colour, box
    // drawing in UTF-8, and the cursor left at row 3, column 5.
    PtyHarness h(shell("printf '\\033[H\\033[34;41mAB\\033[38;2;255;255;85;48;2;0;0;170m"
                       "\\342\\225\\224\\033[3;5H'; sleep 5"));
    ASSERT_TRUE(h.wait_until([&] { return h.cursor() == CursorPos{3, 5}; }));
    EXPECT_EQ(h.row_cp437(1).substr(0, 3), "AB\xC9");
    EXPECT_EQ(h.cell_fg_pc(1, 1), 1);
    EXPECT_EQ(h.cell_bg_pc(1, 1), 4);
    EXPECT_EQ(h.cell_fg_pc(1, 3), 14);
    EXPECT_EQ(h.cell_bg_pc(1, 3), 1);
    EXPECT_EQ(h.cell_bg(1, 3), (Rgb{0, 0, 170}));
    EXPECT_TRUE(h.cell_default_fg(1, 4));
    EXPECT_EQ(h.row_text(1).substr(0, 7), "AB\u2554  ");
    EXPECT_EQ(h.scrolled_lines(), 0);
}

TEST(PtyHarness, ACharacterCutBetweenTwoReadsShowsWhole) {
    const struct {
        const char* first;
        const char* rest;
        const char* whole;
    } cases[] = {
        {"a\xc2", "\xb7", "\xc2\xb7"},
        {"a\xe2\x94", "\x80", "\xe2\x94\x80"},
        {"a\xe2", "\x94\x80", "\xe2\x94\x80"},
    };
    TerminalEmulator term;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.whole);
        term.feed("\x1b[H");
        term.feed(c.first);
        term.feed(std::string(c.rest) + "b");
        const std::string want = std::string("a") + c.whole + "b";
        EXPECT_EQ(term.row_text(1).substr(0, want.size()), want);
    }
}

TEST(PtyHarness, ReportsTheExitStatusTheModesAndAn80By25Size) {
    PtyHarness h(shell("stty raw -echo; stty size; exit 3"));
    const auto status = h.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 3);
    EXPECT_NE(h.output().find("25 80"), std::string::npos);
    EXPECT_EQ(h.modes().c_lflag & ICANON, 0u);
}

TEST(PtyHarness, ResizeSignalsTheChild) {
    PtyHarness h(shell("trap 'stty size' WINCH; echo ready; while :; do sleep 0.05; done"));
    ASSERT_TRUE(h.wait_until([&] { return h.output().find("ready") != std::string::npos; }));
    const auto mark = h.mark();
    h.resize(30, 100);
    EXPECT_TRUE(h.wait_until([&] { return h.since(mark).find("30 100") != std::string::npos; }));
    h.signal(SIGKILL);
    const auto status = h.wait_exit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->signaled);
}

// Coming to rest is what tests wait for to show that nothing more happens: a
// program must be taken to rest only while it waits for the outside with no
// time limit, and only once it has read the keys sent and its answer is in.
TEST(PtyHarness, SettleWaitsUntilTheProgramHasAnsweredTheLastKeyAndWaitsForTheNext) {
    PtyHarness h(shell("stty raw -echo; echo ready; while :; do "
                       "dd bs=1 count=1 2>/dev/null >/dev/null; echo got; done"));
    ASSERT_TRUE(h.wait_until([&] { return h.output().find("ready") != std::string::npos; }));
    ASSERT_TRUE(h.settle());
    for (int key = 1; key <= 3; ++key) {
        SCOPED_TRACE(key);
        const auto mark = h.mark();
        h.send("k");
        ASSERT_TRUE(h.settle());
        EXPECT_EQ(h.since(mark), "got\n");
    }
}

TEST(PtyHarness, SettleTakesNoTimedWaitForRest) {
    const struct {
        const char* name;
        const char* shell;
        const char* script;
    } cases[] = {
        {"a sleep in a loop", "/bin/sh", "while :; do sleep 0.05; done"},
        {"a read with a time limit", "/bin/bash", "while :; do read -t 5 x; done"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyOptions o = shell(c.script);
        o.path = c.shell;
        PtyHarness h(o);
        EXPECT_FALSE(h.settle(std::chrono::milliseconds(500)));
        EXPECT_TRUE(h.running());
    }
}

} // namespace
} // namespace vt::testing
