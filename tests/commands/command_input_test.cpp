// What waits for a command that does not read: keys and answers together
// within the bound, answers dropped first and whole.
#include "console/commands/command_input.h"

#include <gtest/gtest.h>

#include <string>

namespace vt::testing {
namespace {

// Everything queued, as the command would read it.
std::string drain(CommandInput& input) {
    std::string out;
    while (!input.empty()) {
        out += input.front();
        input.written(input.front().size());
    }
    return out;
}

const std::string kPosition = "\x1b[12;40R";
const std::string kAttributes = "\x1b[?1;2c";

TEST(CommandInput, AnswersBeyondTheBoundAreDroppedWhole) {
    CommandInput input;
    std::string many;
    for (int i = 0; i < 10000; ++i) many += kPosition + kAttributes;
    input.add_answers(many);
    input.add_answers(many);
    EXPECT_LE(input.size(), CommandInput::kLimit);
    EXPECT_GT(input.size(), CommandInput::kLimit - kPosition.size());
    const std::string got = drain(input);
    // Whole answers only, the first ones asked.
    EXPECT_EQ(got.substr(0, 100), many.substr(0, 100));
    for (std::size_t at = 0; at < got.size();) {
        const std::size_t next = got.find('\x1b', at + 1);
        const std::string one = got.substr(at, next - at);
        ASSERT_TRUE(one == kPosition || one == kAttributes) << at;
        at = next == std::string::npos ? got.size() : next;
    }
    EXPECT_EQ(input.size(), 0u);
}

TEST(CommandInput, KeysTakeTheRoomOfAnswersNotYetBegun) {
    CommandInput input;
    input.add_key("a");
    std::string many;
    for (int i = 0; i < 1000; ++i) many += kPosition;
    input.add_answers(many);
    ASSERT_GT(input.size(), CommandInput::kLimit - kPosition.size());
    // The command reads the key and half of the first answer.
    input.written(1 + 4);
    int keys = 0;
    while (input.has_room_for_key()) {
        input.add_key("\x1bOP");
        ++keys;
        ASSERT_LE(input.size(), CommandInput::kLimit);
    }
    EXPECT_GT(keys, 1000);
    const std::string got = drain(input);
    // The answer begun is finished; the others gave way to the keys, which
    // come in order after the answers still kept.
    EXPECT_EQ(got.substr(0, kPosition.size() - 4), kPosition.substr(4));
    const std::size_t first_key = got.find("\x1bOP");
    ASSERT_NE(first_key, std::string::npos);
    EXPECT_EQ(got.find('R', first_key), std::string::npos);
    EXPECT_EQ(got.size() - first_key, static_cast<std::size_t>(keys) * 3);
}

TEST(CommandInput, AStringAnswerIsOneAnswer) {
    // A setting's report is a string that ends with ESC backslash.
    const std::string report = "\x1bP1$r0m\x1b\\";
    CommandInput input;
    std::string many;
    for (int i = 0; i < 1000; ++i) many += report;
    input.add_answers(many);
    const std::string got = drain(input);
    EXPECT_EQ(got.size() % report.size(), 0u);
    EXPECT_EQ(got.substr(got.size() - report.size()), report);
}

TEST(CommandInput, WithRoomEverythingGoesInOrder) {
    CommandInput input;
    input.add_key("ab");
    input.add_answers(kPosition + kAttributes);
    input.add_key("\r");
    EXPECT_EQ(drain(input), "ab" + kPosition + kAttributes + "\r");
}

} // namespace
} // namespace vt::testing
