// The program's pauses and timeouts are measured on the machine's monotonic
// clock: a step of the wall clock (the operator setting the date, a time
// service correcting it) neither ends a pause early nor makes a wait spin.
// The real clock is read beside the two clocks the system keeps: its times
// are the monotonic clock's, and its sleeps last until that clock's deadline.
#include "console/terminal/system_clock.h"

#include <gtest/gtest.h>

#include <time.h>

namespace vt::testing {
namespace {

Micros read(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<Micros>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

TEST(SystemClock, TellsTheMonotonicTime) {
    SystemClock clock;
    const Micros before = read(CLOCK_MONOTONIC);
    const Micros now = clock.now();
    const Micros after = read(CLOCK_MONOTONIC);
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST(SystemClock, SleepsUntilTheMonotonicDeadline) {
    SystemClock clock;
    // Far enough ahead that a sleep measured on the wall clock, whose times
    // lie decades later, would end at once.
    const Micros deadline = clock.now() + 20000;
    clock.sleep_until(deadline);
    EXPECT_GE(read(CLOCK_MONOTONIC), deadline);
}

} // namespace
} // namespace vt::testing
