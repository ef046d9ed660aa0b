// The menu's size notice: the keys that leave it, and those that do nothing.
#include "app/size_notice.h"
#include "console/console.h"
#include "tests/support/keys.h"

#include <gtest/gtest.h>

#include <string>

namespace vt::testing {
namespace {

TEST(MenuSizeNotice, OnlyTheQuitKeysEndTheProgramAndWithSuccess) {
    const MenuSizeNotice notice;
    const struct {
        std::string key;
        bool quits;
    } cases[] = {
        {kF10, true},
        {kEscape, true},
        {"q", true},
        {"Q", true},
        {"\x03", true},            // Ctrl+C
        {extended_key(100), true}, // Ctrl+F7, which the menu takes as F10
        {kF1, false},
        {kF5, false},
        {kShiftF5, false},
        {"\r", false},
        {"x", false},
        {"\x11", false},            // Ctrl+Q
        {extended_key(113), false}, // Alt+F10: its code upper-cases to no key that quits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.key));
        if (!c.quits) {
            EXPECT_NO_THROW(notice.key(c.key));
            continue;
        }
        try {
            notice.key(c.key);
            ADD_FAILURE() << "the program goes on";
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.status, ExitStatus::success);
        }
    }
}

TEST(MenuSizeNotice, SaysTheSizeNeededTheSizeFoundAndHowToQuit) {
    EXPECT_EQ(MenuSizeNotice().text(TerminalSize{23, 80}, TerminalSize{24, 80}),
              "Please make this terminal at least 80x24 (it is 80x23). (F10 or Esc quits)");
}

} // namespace
} // namespace vt::testing
