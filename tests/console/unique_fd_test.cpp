// The owning descriptor against the kernel's own table: a descriptor is
// closed exactly when its last owner lets it go, never twice, and not at all
// once released.

#include "console/unique_fd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace vt::testing {
namespace {

bool is_open(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

int open_null() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    return fd;
}

TEST(UniqueFd, ClosesItsDescriptorWhenItGoesAndNotBefore) {
    const int fd = open_null();
    {
        UniqueFd owner(fd);
        EXPECT_TRUE(owner);
        EXPECT_EQ(owner.get(), fd);
        EXPECT_TRUE(is_open(fd));
    }
    EXPECT_FALSE(is_open(fd));
}

TEST(UniqueFd, AMoveHandsTheDescriptorOnAndClosesWhatTheTargetHeld) {
    const int first = open_null(), second = open_null();
    UniqueFd a(first);
    UniqueFd b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), first);

    UniqueFd c(second);
    c = std::move(b);
    EXPECT_FALSE(is_open(second)) << "the target's own descriptor is closed";
    EXPECT_TRUE(is_open(first));
    EXPECT_EQ(c.get(), first);

    c.reset();
    EXPECT_FALSE(is_open(first));
    EXPECT_FALSE(c);
}

TEST(UniqueFd, ReleaseGivesUpTheDescriptorWithoutClosingIt) {
    const int fd = open_null();
    {
        UniqueFd owner(fd);
        EXPECT_EQ(owner.release(), fd);
        EXPECT_FALSE(owner);
    }
    EXPECT_TRUE(is_open(fd));
    ::close(fd);
}

} // namespace
} // namespace vt::testing
