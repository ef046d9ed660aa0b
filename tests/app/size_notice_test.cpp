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
        {kF10, true}, {kF1, false}, {kF5, false}, {"\r", false}, {"x", false},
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

} // namespace
} // namespace vt::testing
