// The batch files are made afresh in the working directory, whatever stands
// under their names, and never written anywhere else.

#include "console/run_error.h"
#include "console/testing/temp_dir.h"
#include "launch/batch_file.h"
#include "tests/support/another_user.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vt::testing {
namespace {

// What may stand under a batch file's name. Each maker says whether it
// could make its case here: some need root.
struct Leftover {
    const char* name;
    std::function<bool(const std::string& batch)> make;
};

const Leftover kLeftovers[] = {
    {"nothing", [](const std::string&) { return true; }},
    {"a longer script of an earlier run",
     [](const std::string& b) {
         write_file(b, "@Echo off\r\nold\r\nolder\r\noldest\r\n");
         return true;
     }},
    {"a link to a file that does not exist",
     [](const std::string& b) { return ::symlink("outside/made", b.c_str()) == 0; }},
    {"a link to a file elsewhere",
     [](const std::string& b) {
         write_file("outside/kept", "kept\r\n");
         return ::symlink("outside/kept", b.c_str()) == 0;
     }},
    {"a link to itself", [](const std::string& b) { return ::symlink(b.c_str(), b.c_str()) == 0; }},
    {"a pipe no one reads", [](const std::string& b) { return ::mkfifo(b.c_str(), 0644) == 0; }},
    // Where creating over it gives "permission denied", not a link's error.
    {"another user's link in a sticky folder",
     [](const std::string& b) {
         return ::chmod(".", 01777) == 0 && link_as_another_user(".", "outside/made", b);
     }},
    // The null device's numbers: never opened, only removed.
    {"a device",
     [](const std::string& b) { return ::mknod(b.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
};

TEST(BatchFile, IsMadeAfreshInPlaceOfWhateverStandsUnderItsName) {
    const std::vector<std::string> lines = {"@Echo off", "cls", "Command.com", "cls"};
    std::string not_made;
    for (const char* batch : {"extern.bat", "runpctnc.bat"}) {
        for (const Leftover& leftover : kLeftovers) {
            SCOPED_TRACE(std::string(batch) + " over " + leftover.name);
            TempDir dir;
            std::filesystem::create_directory("outside");
            if (!leftover.make(batch)) {
                not_made += std::string(" ") + leftover.name + ";";
                continue;
            }

            write_batch_file(batch, lines);

            struct stat st {};
            ASSERT_EQ(0, ::lstat(batch, &st));
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ("@Echo off\r\ncls\r\nCommand.com\r\ncls\r\n", read_file(batch));
            EXPECT_FALSE(std::filesystem::exists("outside/made"));
            if (std::filesystem::exists("outside/kept")) {
                EXPECT_EQ("kept\r\n", read_file("outside/kept"));
            }
            remove_batch_file(batch);
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(batch)));
        }
    }
    if (!not_made.empty()) GTEST_SKIP() << "these cases need root, not run:" << not_made;
}

// A directory cannot be replaced by a file: it stays as it was, and the
// failure names the batch file, so that the error screen can.
TEST(BatchFile, ADirectoryUnderItsNameStaysAndTheFailureNamesTheFile) {
    for (const char* batch : {"extern.bat", "runpctnc.bat"}) {
        SCOPED_TRACE(batch);
        TempDir dir;
        std::filesystem::create_directory(batch);
        write_file(std::string(batch) + "/inside", "inside");
        try {
            write_batch_file(batch, {"@Echo off"});
            ADD_FAILURE() << "written over a directory";
        } catch (const RunError& e) {
            EXPECT_EQ(error_code::path_file_access_error, e.code());
            EXPECT_EQ(batch, e.file());
        }
        EXPECT_EQ("inside", read_file(std::string(batch) + "/inside"));
        EXPECT_EQ(std::vector<std::string>{batch}, dir.entries());
    }
}

// Where another user's link cannot be removed (a sticky folder, for anyone
// but its owner and root), it stays, nothing is written through it, and the
// failure names the batch file.
TEST(BatchFile, AnotherUsersLinkThatCannotBeRemovedStaysAndTheFailureNamesTheFile) {
    if (!can_act_as_another_user()) GTEST_SKIP() << "needs root to act as two other users";
    TempDir dir;
    std::filesystem::create_directory("outside");
    ASSERT_EQ(0, ::chmod(".", 01777));
    ASSERT_TRUE(link_as_another_user(".", "outside/made", "runpctnc.bat"));
    // A third user, neither root nor the link's owner.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kThirdUser = 65533;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kThirdUser) != 0 || ::setuid(kThirdUser) != 0)
            ::_exit(1);
        try {
            write_batch_file("runpctnc.bat", {"@Echo off"});
        } catch (const RunError& e) {
            ::_exit(e.file() == "runpctnc.bat" ? e.code() : 2);
        }
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(error_code::permission_denied, WEXITSTATUS(status));
    EXPECT_TRUE(std::filesystem::is_symlink("runpctnc.bat"));
    EXPECT_FALSE(exists("outside/made"));
}

} // namespace
} // namespace vt::testing
