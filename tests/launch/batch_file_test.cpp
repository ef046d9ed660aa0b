// The batch files are made afresh in the working directory, whatever stands
// under their names, and never written anywhere else.

#include "console/testing/temp_dir.h"
#include "launch/batch_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vt::testing {
namespace {

// Puts something in the way under a batch file's name, has write_batch_file() write over it, and
// checks that a regular file with exactly the given lines stands there. Each leftover is tried for
// both names in a new directory, where "outside" holds the targets that links could lead a write
// to. remove_batch_file() must then leave nothing under the name.
struct Leftover {
    const char* name;
    std::function<void(const std::string& batch)> make;
};

// Opening the name for writing would follow a link and make or change its target, fail on the link
// to itself, and wait on the pipe for a reader.
const Leftover kLeftovers[] = {
    {"nothing", [](const std::string&) {}},
    {"a longer script of an earlier run",
     [](const std::string& b) { write_file(b, "@Echo off\r\nold\r\nolder\r\noldest\r\n"); }},
    {"a link to a file that does not exist",
     [](const std::string& b) { ::symlink("outside/made", b.c_str()); }},
    {"a link to a file elsewhere",
     [](const std::string& b) {
         write_file("outside/kept", "kept\r\n");
         ::symlink("outside/kept", b.c_str());
     }},
    {"a link to itself", [](const std::string& b) { ::symlink(b.c_str(), b.c_str()); }},
    {"a pipe no one reads", [](const std::string& b) { ::mkfifo(b.c_str(), 0644); }},
};

TEST(BatchFile, IsMadeAfreshInPlaceOfWhateverStandsUnderItsName) {
    const std::vector<std::string> lines = {"@Echo off", "cls", "Command.com", "cls"};
    for (const char* batch : {"extern.bat", "runpctnc.bat"}) {
        for (const Leftover& leftover : kLeftovers) {
            SCOPED_TRACE(std::string(batch) + " over " + leftover.name);
            TempDir dir;
            std::filesystem::create_directory("outside");
            leftover.make(batch);

            write_batch_file(batch, lines);

            struct stat st {};
            // lstat looks at the name itself; stat would follow a link and report its target.
            ASSERT_EQ(0, ::lstat(batch, &st));
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ("@Echo off\r\ncls\r\nCommand.com\r\ncls\r\n", read_file(batch));
            EXPECT_FALSE(std::filesystem::exists("outside/made"));
            // Only the leftover linking to an existing file makes this one.
            if (std::filesystem::exists("outside/kept")) {
                EXPECT_EQ("kept\r\n", read_file("outside/kept"));
            }
            remove_batch_file(batch);
            // symlink_status does not follow links, so even a link without a target would count as
            // left over.
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(batch)));
        }
    }
}

} // namespace
} // namespace vt::testing
