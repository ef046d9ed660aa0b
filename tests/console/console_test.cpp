// The console façade: the interval timer's checkpoints, pauses, waiting and
// failure dispatch.

#include "console/console.h"
#include "console/numbers.h"
#include "console/run_error.h"
#include "console/testing/headless.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vt::testing {
namespace {

// A Console runs on a Headless platform whose clock, keys, commands and display are set and read
// by the tests, so nothing waits in real time. Time moves when a test advances the clock or the
// console itself waits. A due interval timer calls its handler at a checkpoint inside a console
// operation, and the handler throws Fired out of that operation. The display's count of presents
// tells when the screen was shown, its inline text what an ending program printed. The last two
// tests need no console: they check rounding and error codes.
struct Fired {};

struct Bench {
    // Declared before the console, which is built from it and so must also be destroyed first.
    Headless platform;
    Console console{platform.platform()};
    int fired = 0;
    // The period is in seconds, while the clock counts microseconds. The handler captures this, so
    // a Bench must stay where it is once armed.
    void arm(long period) {
        console.interval_timer_start(period, [this] {
            ++fired;
            throw Fired{};
        });
    }
};

TEST(IntervalTimer, FiresAtTheNextCheckpointAfterThePeriod) {
    Bench b;
    b.arm(2);
    // One microsecond short of the two seconds, so the first print goes through and puts its x in
    // column 1.
    b.platform.clock.advance(1'999'999);
    EXPECT_NO_THROW(b.console.console_print_inline("x"));
    b.platform.clock.advance(1);
    EXPECT_THROW(b.console.console_print_inline("y"), Fired);
    EXPECT_EQ(b.console.model().at(1, 2).ch, ' '); // the operation did not run
    // Quiet until switched on again.
    b.platform.clock.advance(10'000'000);
    EXPECT_NO_THROW(b.console.console_print_inline("z"));
    EXPECT_EQ(b.fired, 1);
}

TEST(IntervalTimer, OffDiscardsADueFiringAndOnRestartsTheFullPeriod) {
    Bench b;
    b.arm(5);
    // The firing is due since second 5, but no console operation has run to deliver it.
    b.platform.clock.advance(6'000'000);
    b.console.interval_timer_off();
    EXPECT_NO_THROW(b.console.console_clear());
    b.console.interval_timer_on();
    // Counted from switching on at second 6, the next firing is due at second 11, not at a
    // multiple of the old period.
    b.platform.clock.advance(4'999'999);
    EXPECT_NO_THROW(b.console.console_clear());
    b.platform.clock.advance(1);
    EXPECT_THROW(b.console.console_clear(), Fired);
}

TEST(IntervalTimer, OnWithoutAPeriodDoesNothing) {
    Bench b;
    b.console.interval_timer_on();
    EXPECT_FALSE(b.console.interval_timer_is_on());
}

TEST(IntervalTimer, PeriodsOutsideOneSecondToADayAreRefused) {
    Bench b;
    // Both ends of the range are allowed: 1 and 86400 seconds are accepted below. The refusal
    // comes from starting the timer, not from a firing.
    for (long p : {0L, -1L, 86401L}) EXPECT_THROW(b.arm(p), RunError) << p;
    EXPECT_NO_THROW(b.arm(86400));
    EXPECT_NO_THROW(b.arm(1));
}

TEST(IntervalTimer, NeverFiresInTheHandlingState) {
    Bench b;
    b.console.register_error_handler([&](int) {
        // Nine seconds past the one-second period, so the print that follows meets a timer that is
        // due.
        b.platform.clock.advance(10'000'000);
        b.console.console_print("handled"); // would fire here outside the handling state
        b.console.end_program(ExitStatus::failure);
    });
    b.arm(1);
    EXPECT_THROW(b.console.dispatch_failure(RunError(53)), ProgramEnd);
    EXPECT_EQ(b.fired, 0);
}

TEST(IntervalTimer, FiresInsideALongPause) {
    Bench b;
    b.arm(1);
    EXPECT_THROW(b.console.pause(10'000'000), Fired); // 50 s of pause
    // The pause stops at the moment the timer is due, not at its own end.
    EXPECT_EQ(b.platform.clock.now(), 1'000'000);
}

TEST(IntervalTimer, DoesNotCountWhileACommandRuns) {
    Bench b;
    b.arm(10);
    // Four seconds count before the command and its sixty do not, so six are left: 5,999,999
    // microseconds later the timer is still one short.
    b.platform.clock.advance(4'000'000);
    b.platform.commands.on_run = [&](const std::string&, ScreenModel&) {
        b.platform.clock.advance(60'000'000);
    };
    b.console.run_command("runpctnc.bat");
    b.platform.clock.advance(5'999'999);
    EXPECT_NO_THROW(b.console.console_clear());
    b.platform.clock.advance(1);
    EXPECT_THROW(b.console.console_clear(), Fired);
}

TEST(RunCommand, CursorLeftBelowTheWindowComesBackByALineEnd) {
    Bench b;
    b.console.console_screen_mode(0);
    b.console.console_text_window(2, 24);
    b.console.console_locate(24, 1);
    b.console.console_print_inline("last");
    // Row 25 lies below the window of rows 2 to 24. The line end scrolls the window by one, which
    // moves "last" from row 24 to row 23 and puts the cursor at the start of row 24.
    b.platform.commands.on_run = [](const std::string&, ScreenModel& m) { m.set_cursor(25, 7); };
    b.console.run_command("x");
    EXPECT_EQ(b.console.model().row(), 24);
    EXPECT_EQ(b.console.model().col(), 1);
    EXPECT_EQ(cells_text(b.console.model(), 23, 1, 4), "last");
}

TEST(RunCommand, LackOfMemoryToStartIsOutOfMemory) {
    Bench b;
    // The bad_alloc must come out of run_command as a RunError, so that it can be dispatched like
    // other failures.
    b.platform.commands.on_run = [](const std::string&, ScreenModel&) { throw std::bad_alloc(); };
    try {
        b.console.run_command("x");
        FAIL() << "no failure";
    } catch (const RunError& e) {
        EXPECT_EQ(e.code(), 7);
    }
}

TEST(WaitForInput, WaitsForTheTimerOrAKeyAndShowsTheScreenFirst) {
    Bench b;
    b.arm(3);
    // The key comes at second 1, before the timer at second 3, so it ends the first wait. Polling
    // takes it away, and the second wait finds only the timer.
    b.platform.keys.add("a", 1'000'000);
    b.console.wait_for_input();
    EXPECT_EQ(b.platform.clock.now(), 1'000'000);
    EXPECT_EQ(b.console.poll_key(), "a");
    EXPECT_EQ(b.platform.display.presents, 1);
    EXPECT_THROW(b.console.wait_for_input(), Fired);
    EXPECT_EQ(b.platform.clock.now(), 3'000'000);
}

TEST(WaitForInput, RunsTheStartsChoresOnceAtTheFirstWaitAfterShowingTheScreen) {
    Bench b;
    int chores = 0;
    // Starts at -1 to tell chores that never ran from chores that ran before the screen was shown,
    // which would leave 0.
    int presents_seen = -1;
    b.console.at_first_wait([&] {
        ++chores;
        presents_seen = b.platform.display.presents;
    });
    b.console.console_screen_mode(0);
    EXPECT_EQ(b.console.poll_key(), "");
    b.console.pause(0.5); // no wait: shorter than one iteration
    EXPECT_EQ(chores, 0);
    b.platform.keys.add("a", 1'000);
    b.platform.keys.add("b", 2'000);
    b.console.wait_for_input();
    EXPECT_EQ(chores, 1);
    EXPECT_EQ(presents_seen, 1);
    EXPECT_EQ(b.console.poll_key(), "a");
    // The key b ends this second wait, which must not run the chores again.
    b.console.wait_for_input();
    EXPECT_EQ(chores, 1);
}

TEST(Showing, WhatWasDrawnWaitsUntilTheProgramWaits) {
    Bench b;
    b.console.console_screen_mode(0);
    b.console.console_print("one");
    // A keyless poll between two drawings shows neither half.
    EXPECT_EQ(b.console.poll_key(), "");
    b.console.console_print("two");
    EXPECT_EQ(b.console.poll_key(), "");
    EXPECT_EQ(b.platform.display.presents, 0);
    b.platform.keys.add("k", 1'000'000);
    b.console.wait_for_input();
    EXPECT_EQ(b.platform.display.presents, 1);
    // The frame counts rows from 0, so this is the second row, where "two" begins.
    EXPECT_EQ(b.platform.display.last[1][0].ch, 't');
    // A pause is a wait too.
    b.console.console_print("three");
    b.console.pause(1);
    EXPECT_EQ(b.platform.display.presents, 2);
    EXPECT_EQ(b.platform.display.last[2][0].ch, 't');
}

TEST(Showing, ABusyProgramShowsAChangeOnceItHasStoodTheIntervalSinceTheChange) {
    Bench b;
    b.console.console_screen_mode(0);
    b.console.pause(1);
    ASSERT_EQ(b.platform.display.presents, 1);
    // Long after the last showing: a fresh change still waits its interval.
    b.platform.clock.advance(10 * kShowInterval);
    b.console.console_print("busy");
    EXPECT_EQ(b.console.poll_key(), "");
    b.platform.clock.advance(kShowInterval - 1);
    EXPECT_EQ(b.console.poll_key(), "");
    EXPECT_EQ(b.platform.display.presents, 1);
    b.platform.clock.advance(1);
    b.console.pause(0.5); // a pause too short to wait counts as busy too
    EXPECT_EQ(b.platform.display.presents, 2);
    EXPECT_EQ(b.platform.display.last[0][0].ch, 'b');
    // A loop that draws without end shows within every interval.
    for (int i = 0; i < 100; ++i) {
        // Each step takes a tenth of the interval. A change is shown ten steps after it was drawn,
        // and the next count starts in that step or the one after. So a showing comes every 10 or
        // 11 steps: 9 or 10 of them in 100, on top of the 2 before.
        b.console.console_print_inline(i % 2 ? "a" : "b");
        EXPECT_EQ(b.console.poll_key(), "");
        b.platform.clock.advance(kShowInterval / 10);
    }
    EXPECT_GE(b.platform.display.presents, 2 + 100 / 11);
    EXPECT_LE(b.platform.display.presents, 2 + 100 / 10);
}

TEST(Failures, WithoutHandlerEndWithTheStandardMessage) {
    Bench b;
    EXPECT_THROW(b.console.dispatch_failure(RunError(61)), ProgramEnd);
    EXPECT_EQ(b.platform.display.inline_text, "Disk full\n");
}

TEST(Failures, SecondFailureInTheHandlingStateReachesNoHandler) {
    Bench b;
    int calls = 0;
    b.console.register_error_handler([&](int) {
        ++calls;
        // Thrown out of the handler, this leaves dispatch_failure. The caller catches it and
        // dispatches it again, and the console is still in the handling state then.
        throw RunError(70);
    });
    try {
        b.console.dispatch_failure(RunError(53));
    } catch (const RunError& again) {
        EXPECT_THROW(b.console.dispatch_failure(again), ProgramEnd);
    }
    EXPECT_EQ(calls, 1);
    // The message belongs to the second failure, 70, not to the first, 53.
    EXPECT_EQ(b.platform.display.inline_text, "Permission denied\n");
}

// A failure that reaches no handler goes to the program's own final screen,
// which learns the code and the file; a failure while that screen is drawn
// ends with the standard message.
TEST(Failures, InTheHandlingStateGoToTheFinalScreenAndOnceThere) {
    Bench b;
    std::vector<std::string> shown;
    b.console.register_final_screen([&](int code) {
        shown.push_back(std::to_string(code) + " " + b.console.failed_file());
        throw RunError(5);
    });
    b.console.register_error_handler([&](int) { throw RunError(70, "velotar.dat"); });
    std::optional<RunError> next = RunError(53);
    // Three passes are enough: 53 goes to the handler, which throws 70; 70 goes to the final
    // screen, which throws 5; 5 ends the program with its message. The bound keeps a failure that
    // is passed round without end from hanging the test, and next is then still set.
    for (int i = 0; i < 3 && next; ++i) {
        try {
            b.console.dispatch_failure(*next);
        } catch (const RunError& again) {
            next = again;
            continue;
        } catch (const ProgramEnd&) {
        }
        // Reached when the program ended or the dispatch returned; a new failure skips it by the
        // continue.
        next.reset();
    }
    EXPECT_FALSE(next);
    // One entry shows that the final screen was called once, with the second failure's code and
    // file.
    EXPECT_EQ(shown, std::vector<std::string>{"70 velotar.dat"});
    EXPECT_EQ(b.platform.display.inline_text, "Illegal function call\n");
}

TEST(Numbers, HalvesRoundToEvenAndWholeNumbersOutOfRangeOverflow) {
    // The halves go to the even neighbour on either side: 6.5 down to 6, 7.5 up to 8, -1.5 to -2.
    const std::pair<double, double> cases[] = {{6.5, 6},   {7.5, 8},  {-0.5, 0}, {-1.5, -2},
                                               {2.4, 2},   {2.6, 3},  {0.4, 0},  {15.5, 16},
                                               {16.5, 16}, {1e9, 1e9}};
    for (const auto& [in, out] : cases) EXPECT_EQ(round_half_even(in), out) << in;
    EXPECT_EQ(to_whole(32767.4), 32767);
    // The range is checked after rounding: 32767.5 becomes 32768, which is too large, while
    // 32767.4 becomes 32767 and fits.
    EXPECT_THROW(to_whole(32767.5), RunError);
    EXPECT_EQ(to_whole(-32768), -32768);
    EXPECT_EQ(to_whole(-32768.5), -32768); // half to even
    // Rounds to -32769, one below the range, where -32768.5 still fitted.
    EXPECT_THROW(to_whole(-32768.6), RunError);
    EXPECT_THROW(to_whole(-32769), RunError);
    EXPECT_EQ(to_whole_long(86400), 86400);
    EXPECT_THROW(to_whole_long(3e9), RunError);
}

// Each system error against the PC's code for what it means, and that code's
// standard message, both typed here from the PC's list of error codes.
TEST(ErrorCodes, EachSystemErrorGivesThePcsCode) {
    const struct {
        int err;
        int code;
        const char* meaning;
    } cases[] = {
        {ENOENT, 53, "File not found"},
        {ENOSPC, 61, "Disk full"},
        {EDQUOT, 61, "Disk full"},
        {EFBIG, 61, "Disk full"},
        {EACCES, 70, "Permission denied"},
        {EPERM, 70, "Permission denied"},
        {EROFS, 70, "Permission denied"}, // the write-protected disk
        {EMFILE, 67, "Too many files"},
        {ENFILE, 67, "Too many files"},
        {EIO, 57, "Device I/O error"},
        {EPIPE, 57, "Device I/O error"},
        {ENOTDIR, 76, "Path not found"},
        {ENAMETOOLONG, 64, "Bad file name"},
        {ENOMEM, 7, "Out of memory"},
        {EISDIR, 75, "Path/File access error"},
        {ELOOP, 75, "Path/File access error"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(code_from_errno(c.err), c.code) << std::strerror(c.err);
        // The message is looked up by the code just returned, so a wrong code fails here too;
        // strerror names the system error in the output.
        EXPECT_EQ(standard_message(code_from_errno(c.err)), c.meaning) << std::strerror(c.err);
    }
}

} // namespace
} // namespace vt::testing
