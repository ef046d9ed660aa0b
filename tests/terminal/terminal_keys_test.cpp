// The keyboard on a real descriptor: reads that never block, sequences split
// across reads, the lone Escape's quiet wait, and waits that sleep.
#include "console/console.h"
#include "console/terminal/keys.h"
#include "console/terminal/system_clock.h"
#include "console/testing/headless.h"
#include "tests/support/keys.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vt::testing {
namespace {

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0); }
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    void send(std::string_view bytes) const {
        ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
};

TEST(TerminalKeys, SequencesSplitAcrossReadsDecodeWhole) {
    Pipe in;
    VirtualClock clock;
    TerminalKeys keys(in.fds[0], {}, clock, -1, nullptr);
    EXPECT_EQ(keys.poll(), "");
    in.send("\x1b[1");
    clock.advance(kKeyLookInterval);
    EXPECT_EQ(keys.poll(), "");
    in.send("5~ab\x1b[A");
    clock.advance(kKeyLookInterval);
    EXPECT_EQ(keys.poll(), kF5);
    EXPECT_EQ(keys.poll(), "a");
    EXPECT_EQ(keys.poll(), "b");
    EXPECT_EQ(keys.poll(), kUp);
    EXPECT_EQ(keys.poll(), "");
    // A lone Escape stays undecided until the quiet time has passed.
    in.send("\x1b");
    clock.advance(kKeyLookInterval);
    EXPECT_EQ(keys.poll(), "");
    clock.advance(kEscapeWait - 1);
    EXPECT_EQ(keys.poll(), "");
    clock.advance(1);
    EXPECT_EQ(keys.poll(), "\x1b");
}

TEST(TerminalKeys, TheEntrysKeysAreAskedForOnceAtTheFirstBytesOrTheFirstWait) {
    int asked = 0;
    const auto options = [&] {
        ++asked;
        KeyDecoderOptions o;
        o.extra_sequences = {{"\x1b[G", "5"}}; // unknown to the built-in tables
        return o;
    };
    for (const bool wait_first : {false, true}) {
        SCOPED_TRACE(wait_first ? "a wait first" : "bytes first");
        asked = 0;
        Pipe in;
        VirtualClock clock;
        TerminalKeys keys(in.fds[0], options, clock, -1, nullptr);
        EXPECT_EQ(keys.poll(), ""); // nothing read: nothing asked yet
        EXPECT_EQ(asked, 0);
        if (wait_first) {
            keys.wait(clock.now());
            EXPECT_EQ(asked, 1);
        }
        in.send("\x1b[Gx");
        clock.advance(kKeyLookInterval);
        EXPECT_EQ(keys.poll(), "5");
        EXPECT_EQ(keys.poll(), "x");
        in.send("\x1b[G");
        clock.advance(kKeyLookInterval);
        EXPECT_EQ(keys.poll(), "5");
        EXPECT_EQ(asked, 1);
    }
}

TEST(TerminalKeys, WaitDecidesALoneEscapeAfterTheQuietTime) {
    Pipe in;
    SystemClock clock;
    TerminalKeys keys(in.fds[0], {}, clock, -1, nullptr);
    in.send("\x1b");
    const Micros start = clock.now();
    // With no deadline only the quiet time can end the wait.
    keys.wait(std::nullopt);
    const Micros waited = clock.now() - start;
    EXPECT_EQ(keys.poll(), "\x1b");
    EXPECT_GE(waited, kEscapeWait);
}

TEST(TerminalKeys, WaitSleepsUntilTheDeadline) {
    Pipe in;
    SystemClock clock;
    TerminalKeys keys(in.fds[0], {}, clock, -1, nullptr);
    const Micros start = clock.now();
    keys.wait(start + 100'000);
    EXPECT_GE(clock.now(), start + 100'000);
    EXPECT_EQ(keys.poll(), "");
}

TEST(TerminalKeys, WakeDescriptorCallsBack) {
    Pipe in, wake;
    SystemClock clock;
    int calls = 0;
    TerminalKeys keys(in.fds[0], {}, clock, wake.fds[0], [&] {
        char b;
        while (read(wake.fds[0], &b, 1) == 1) ++calls;
        if (calls > 0) in.send("k"); // what the callback does may end the wait
    });
    fcntl(wake.fds[0], F_SETFL, O_NONBLOCK);
    wake.send("x");
    keys.wait(std::nullopt);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(keys.poll(), "k");
}

TEST(TerminalKeys, EndOfInputEndsTheProgram) {
    Pipe in;
    VirtualClock clock;
    TerminalKeys keys(in.fds[0], {}, clock, -1, nullptr);
    in.send("a");
    close(in.fds[1]);
    in.fds[1] = -1;
    // What came before the end is still a key; then nothing more can come.
    EXPECT_EQ(keys.poll(), "a");
    clock.advance(kKeyLookInterval);
    EXPECT_THROW(keys.poll(), ProgramEnd);
    EXPECT_THROW(keys.wait(clock.now() + 10'000'000), ProgramEnd);
    EXPECT_THROW(keys.for_command().poll(), ProgramEnd);
}

TEST(TerminalKeys, TheProgramKeepsFifteenKeysAndDropsTheRest) {
    Pipe in;
    VirtualClock clock;
    TerminalKeys keys(in.fds[0], {}, clock, -1, nullptr);
    in.send(std::string(4000, 'x') + "[21~");
    for (int i = 0; i < 15; ++i) EXPECT_EQ(keys.poll(), "x") << i;
    EXPECT_EQ(keys.poll(), "");
    // What is typed after the paste comes at the next look.
    in.send("[21~");
    clock.advance(kKeyLookInterval);
    EXPECT_EQ(keys.poll(), extended_key(68));
}

TEST(TerminalKeys, APollSoonAfterAnEmptyLookTakesTheTerminalAsEmptyAndAWaitLooksAtOnce) {
    Pipe in;
    VirtualClock clock;
    TerminalKeys keys(in.fds[0], {}, clock, -1, nullptr);
    in.send("a");
    EXPECT_EQ(keys.poll(), "a"); // all there was
    in.send("b");
    clock.advance(kKeyLookInterval - 1);
    EXPECT_EQ(keys.poll(), "");
    clock.advance(1);
    EXPECT_EQ(keys.poll(), "b");
    EXPECT_EQ(keys.poll(), ""); // found empty
    in.send("c");
    keys.wait(clock.now() + 10'000'000);
    EXPECT_EQ(clock.now(), kKeyLookInterval) << "no waiting with a key there";
    EXPECT_EQ(keys.poll(), "c");
    // A command's polls always look: its runner asks only once input is there.
    in.send("d");
    EXPECT_EQ(keys.for_command().poll(), "d");
}

// n letters typed ahead, a to z over and over.
std::string typed_ahead(int n) {
    std::string typed;
    for (int i = 0; i < n; ++i) typed += static_cast<char>('a' + i % 26);
    return typed;
}

// The bytes still waiting in the pipe.
int unread(const Pipe& in) {
    int n = 0;
    EXPECT_EQ(ioctl(in.fds[0], FIONREAD, &n), 0);
    return n;
}

// Every key a command's polls still get, until one finds none.
std::string rest_for_command(TerminalKeys& keys) {
    std::string got;
    for (std::string key = keys.for_command().poll(); !key.empty(); key = keys.for_command().poll())
        got += key;
    return got;
}

TEST(TerminalKeys, ACommandGetsEveryKeyTypedAheadAndTheRestWaitsInTheTerminal) {
    Pipe in;
    VirtualClock clock;
    TerminalKeys keys(in.fds[0], {}, clock, -1, nullptr);
    const std::string typed = typed_ahead(1000);
    in.send(typed);
    std::string got;
    for (int i = 0; i < 20; ++i) got += keys.for_command().poll();
    EXPECT_EQ(got, typed.substr(0, 20));
    EXPECT_GE(unread(in), 1000 - 30) << "no more is read than the queue holds";
    EXPECT_EQ(got + rest_for_command(keys), typed);
}

TEST(TerminalKeys, ACommandsWaitLeavesWhatTheQueueCannotHoldInTheTerminal) {
    Pipe in;
    SystemClock clock;
    TerminalKeys keys(in.fds[0], {}, clock, -1, nullptr);
    const std::string typed = typed_ahead(1000);
    in.send(typed);
    keys.for_command().wait(clock.now() + 10'000'000);
    EXPECT_GE(unread(in), 1000 - 15) << "no more is read than the queue holds";
    EXPECT_EQ(rest_for_command(keys), typed);
}

// The terminal's answer about its cursor, with keys typed before and after
// it: the keys stay keys, the answer is the answer.
TEST(TerminalKeys, ACursorReportIsTakenFromAmongTheKeys) {
    Pipe in;
    VirtualClock clock;
    TerminalKeys keys(in.fds[0], {}, clock, -1, nullptr);
    in.send("x\x1b[5;2Ry");
    EXPECT_EQ(keys.await_cursor_report(clock.now() + 200000), (CursorReport{5, 2}));
    EXPECT_EQ(keys.poll(), "x");
    EXPECT_EQ(keys.poll(), "y");
    EXPECT_EQ(keys.poll(), "");
}

// The terminal answered in time but the program, busy starting, comes to
// the answer only after the wait's end: the answer waiting is still taken.
TEST(TerminalKeys, ACursorReportThatWaitsUnreadPastTheWaitsEndIsTaken) {
    Pipe in;
    VirtualClock clock;
    TerminalKeys keys(in.fds[0], {}, clock, -1, nullptr);
    const Micros asked = clock.now();
    in.send("\x1b[5;3R");
    clock.advance(300000);
    EXPECT_EQ(keys.await_cursor_report(asked + 200000), (CursorReport{5, 3}));
    EXPECT_EQ(keys.poll(), "");
}

// The wait ends when the clock says so, and an answer that comes later is
// no key, for the program or for a command.
TEST(TerminalKeys, TheWaitForACursorReportEndsByTheClockAndALateOneIsNoKey) {
    Pipe in;
    VirtualClock clock;
    TerminalKeys keys(in.fds[0], {}, clock, -1, nullptr);
    EXPECT_EQ(keys.await_cursor_report(200000), std::nullopt);
    EXPECT_EQ(clock.now(), 200000);
    in.send("\x1b[5;3Rz\x1b[7;3R");
    clock.advance(kKeyLookInterval);
    EXPECT_EQ(keys.poll(), "z");
    EXPECT_EQ(keys.for_command().poll(), "");
}

// A character a command gets as it was typed, whether or not the program's
// charset has it; the program gets it in code page 437, or not at all.
TEST(TerminalKeys, ACommandGetsCharactersAsTypedInEitherCharset) {
    std::array<char32_t, 128> latin1{};
    for (int b = 0xA0; b < 0x100; ++b) latin1[b - 0x80] = static_cast<char32_t>(b);
    for (const bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "UTF-8" : "Latin-1");
        Pipe in;
        VirtualClock clock;
        TerminalKeys keys(in.fds[0], {}, clock, -1, nullptr);
        keys.use_charset(utf8, latin1);
        const std::string typed = utf8 ? "\xc3\xa9\xe2\x82\xac" : "\xe9\xa4";
        in.send(typed);
        std::string got;
        for (std::string key = keys.for_command().poll(); !key.empty();
             key = keys.for_command().poll())
            got += key;
        EXPECT_EQ(got, typed);
        in.send(typed);
        clock.advance(kKeyLookInterval);
        EXPECT_EQ(keys.poll(), "\x82"); // é; the euro sign, the currency sign are not the PC's
        EXPECT_EQ(keys.poll(), "");
    }
}

} // namespace
} // namespace vt::testing
