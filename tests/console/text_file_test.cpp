// The file writer that replaces a file whole or not at all, and the lock on
// a file.

#include "console/run_error.h"
#include "console/testing/temp_dir.h"
#include "console/text_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vt::testing {
namespace {

using Existing = AtomicFileWriter::Existing;

TEST(AtomicFileWriter, KeepingPutsTheFileWhereNoneIs) {
    TempDir dir;
    AtomicFileWriter writer("made.txt");
    writer.write_line("new");
    writer.commit(Existing::keep);
    EXPECT_EQ("new\r\n", read_file("made.txt"));
    EXPECT_EQ(std::vector<std::string>{"made.txt"}, dir.entries());
}

// A file that appears while the new one is written is someone else's: it
// stays as it is, the new one goes, and the failure says so.
TEST(AtomicFileWriter, KeepingLeavesAFileThatAppearedMeanwhile) {
    TempDir dir;
    int code = 0;
    {
        AtomicFileWriter writer("made.txt");
        writer.write_line("new");
        write_file("made.txt", "written by hand\r\n");
        try {
            writer.commit(Existing::keep);
        } catch (const RunError& e) {
            code = e.code();
        }
    }
    EXPECT_EQ(error_code::path_file_access_error, code);
    EXPECT_EQ("written by hand\r\n", read_file("made.txt"));
    EXPECT_EQ(std::vector<std::string>{"made.txt"}, dir.entries());
}

TEST(AtomicFileWriter, ReplacingTakesThePlaceOfTheFileThere) {
    TempDir dir;
    write_file("made.txt", "old\r\n");
    AtomicFileWriter writer("made.txt");
    writer.write_line("new");
    writer.commit();
    EXPECT_EQ("new\r\n", read_file("made.txt"));
    EXPECT_EQ(std::vector<std::string>{"made.txt"}, dir.entries());
}

// The descriptor of the file name in this process, or -1.
int descriptor_of(const std::string& name) {
    const std::string path = std::filesystem::absolute(name).string();
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string() == path)
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

TEST(FileLock, IsHeldByOneAtATimeAndFreeWhenItsHolderIsGone) {
    TempDir dir;
    {
        const FileLock first("x.lck");
        EXPECT_EQ(FileLock::State::held, first.state());
        EXPECT_EQ(FileLock::State::held_elsewhere, FileLock("x.lck").state());
    }
    EXPECT_EQ(FileLock::State::held, FileLock("x.lck").state());
    // The file stays: removing it could free the lock for two at once.
    EXPECT_EQ(std::vector<std::string>{"x.lck"}, dir.entries());
}

// Programs the holder starts do not get the lock's descriptor, so one left
// running cannot keep the lock after its holder has gone.
TEST(FileLock, ItsDescriptorIsClosedOnExec) {
    TempDir dir;
    const FileLock lock("x.lck");
    ASSERT_EQ(FileLock::State::held, lock.state());
    const int fd = descriptor_of("x.lck");
    ASSERT_GE(fd, 0);
    EXPECT_NE(0, ::fcntl(fd, F_GETFD) & FD_CLOEXEC);
}

// A lock needs no right to write: a lock file another user made is locked
// all the same.
TEST(FileLock, AFileThatCannotBeWrittenIsLockedAllTheSame) {
    TempDir dir;
    write_file("x.lck", "");
    ::chmod("x.lck", 0444);
    const FileLock first("x.lck");
    EXPECT_EQ(FileLock::State::held, first.state());
    EXPECT_EQ(FileLock::State::held_elsewhere, FileLock("x.lck").state());
}

} // namespace
} // namespace vt::testing
