// When the reading of a command's terminal ends after the command has ended,
// on made-up times.

#include "console/commands/reading_after_exit.h"
#include "tests/support/case_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace vt::testing {
namespace {

constexpr Micros kMs = 1000;
constexpr Micros kEnd = 5'000 * kMs; // when the command is found to have ended

struct WindowCase {
    const char* name;
    std::vector<Micros> outputs; // times output came
    Micros ends_at;
};
void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

const WindowCase kWindowCases[] = {
    {"nothing written: the quiet time counts from the end", {}, kEnd + 200 * kMs},
    {"written before the end: from the end", {1'000 * kMs, 4'990 * kMs}, kEnd + 200 * kMs},
    {"a first write after the end: from that write", {kEnd + 150 * kMs}, kEnd + 350 * kMs},
    {"a later write after one before: from the later",
     {10 * kMs, kEnd + 100 * kMs},
     kEnd + 300 * kMs},
    {"writing on and on: the limit after the end",
     {kEnd + 500 * kMs, kEnd + 1'000 * kMs, kEnd + 1'900 * kMs},
     kEnd + 2'000 * kMs},
};

class ReadingAfterTheEnd : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ReadingAfterTheEnd, EndsOnceQuietSinceTheLaterOfTheLastOutputAndTheEnd) {
    const WindowCase& c = GetParam();
    ReadingAfterExit reading;
    // Output before the end is known comes first, as the runner sees it.
    for (Micros t : c.outputs)
        if (t <= kEnd) reading.output(t);
    EXPECT_EQ(reading.ends_at(), std::nullopt) << "no end while the command runs";
    EXPECT_FALSE(reading.over(kEnd * 100));
    reading.exited(kEnd);
    for (Micros t : c.outputs)
        if (t > kEnd) reading.output(t);

    EXPECT_EQ(reading.ends_at(), c.ends_at);
    EXPECT_FALSE(reading.over(c.ends_at - 1));
    EXPECT_TRUE(reading.over(c.ends_at));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadingAfterTheEnd, ::testing::ValuesIn(kWindowCases), CaseName());

} // namespace
} // namespace vt::testing
