// The file writer that replaces a file whole or not at all, and the lock on
// a file.

#include "console/run_error.h"
#include "console/testing/temp_dir.h"
#include "console/text_file.h"
#include "tests/support/another_user.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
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

// What may stand under the lock's name, and whether the lock file takes its
// place: a directory is never removed, so the lock is refused there. Each
// maker says whether it could make its case here.
struct UnderTheName {
    const char* name;
    std::function<bool()> make;
    bool replaced;
};

const UnderTheName kUnderTheName[] = {
    {"a link to nowhere", [] { return ::symlink("outside/made", "x.lck") == 0; }, true},
    {"a link to a file elsewhere",
     [] {
         write_file("outside/kept", "kept");
         return ::symlink("outside/kept", "x.lck") == 0;
     },
     true},
    {"a link to itself", [] { return ::symlink("x.lck", "x.lck") == 0; }, true},
    {"a named pipe", [] { return ::mkfifo("x.lck", 0644) == 0; }, true},
    {"another user's link in a sticky folder",
     [] { return ::chmod(".", 01777) == 0 && link_as_another_user(".", "outside/made", "x.lck"); },
     true},
    // The null device's numbers, where devices may be made.
    {"a device", [] { return ::mknod("x.lck", S_IFCHR | 0666, makedev(1, 3)) == 0; }, true},
    {"an empty directory", [] { return ::mkdir("x.lck", 0755) == 0; }, false},
    {"a directory with a file in it",
     [] {
         if (::mkdir("x.lck", 0755) != 0) return false;
         write_file("x.lck/inside", "inside");
         return true;
     },
     false},
};

TEST(FileLock, TakesThePlaceOfWhatStandsUnderItsNameButADirectory) {
    std::string not_made;
    for (const UnderTheName& c : kUnderTheName) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::create_directory("outside");
        if (!c.make()) {
            not_made += std::string(" ") + c.name + ";";
            continue;
        }
        struct stat before {};
        ASSERT_EQ(0, ::lstat("x.lck", &before));
        const FileLock lock("x.lck");
        struct stat after {};
        ASSERT_EQ(0, ::lstat("x.lck", &after));
        if (c.replaced) {
            EXPECT_EQ(FileLock::State::held, lock.state());
            EXPECT_TRUE(S_ISREG(after.st_mode));
            EXPECT_EQ(FileLock::State::held_elsewhere, FileLock("x.lck").state());
        } else {
            EXPECT_EQ(FileLock::State::refused, lock.state());
            EXPECT_EQ("is a directory", lock.refusal());
            EXPECT_EQ(before.st_ino, after.st_ino);
        }
        // Nothing was made or written through a link.
        EXPECT_FALSE(exists("outside/made"));
        if (exists("outside/kept")) {
            EXPECT_EQ("kept", read_file("outside/kept"));
        }
    }
    if (!not_made.empty()) GTEST_SKIP() << "these cases need root, not run:" << not_made;
}

// Menus started at once over something that is no lock file: each replaces
// it or finds the lock file another one put there, and one holds the lock.
TEST(FileLock, StartsRacingOverALinkEndWithOneHolder) {
    TempDir dir;
    constexpr int kStarts = 6;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ::unlink("x.lck");
        ASSERT_EQ(0, ::symlink("nowhere", "x.lck"));
        int go[2], told[2], done[2];
        ASSERT_EQ(0, ::pipe(go));
        ASSERT_EQ(0, ::pipe(told));
        ASSERT_EQ(0, ::pipe(done));
        std::vector<pid_t> starts;
        for (int i = 0; i < kStarts; ++i) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                char byte = 0;
                ::close(go[1]);
                ::close(done[1]);
                // All start when the pipe closes.
                [[maybe_unused]] const ssize_t a = ::read(go[0], &byte, 1);
                const FileLock lock("x.lck");
                byte = static_cast<char>('0' + static_cast<int>(lock.state()));
                [[maybe_unused]] const ssize_t b = ::write(told[1], &byte, 1);
                // Held until the test has heard every start.
                [[maybe_unused]] const ssize_t c = ::read(done[0], &byte, 1);
                ::_exit(0);
            }
            starts.push_back(pid);
        }
        ::close(go[0]);
        ::close(go[1]);
        ::close(told[1]);
        ::close(done[0]);
        std::string states;
        char buffer[kStarts];
        for (ssize_t n;
             states.size() < kStarts && (n = ::read(told[0], buffer, sizeof buffer)) > 0;)
            states.append(buffer, static_cast<std::size_t>(n));
        ::close(done[1]);
        ::close(told[0]);
        for (const pid_t pid : starts) ::waitpid(pid, nullptr, 0);
        const auto count = [&](FileLock::State s) {
            return std::count(states.begin(), states.end(), '0' + static_cast<int>(s));
        };
        EXPECT_EQ(1, count(FileLock::State::held)) << states;
        EXPECT_EQ(kStarts - 1, count(FileLock::State::held_elsewhere)) << states;
    }
}

// Only a folder that cannot be written runs without the lock: there the
// program can save and start nothing either.
TEST(FileLock, IsUnavailableOnlyInAFolderThatCannotBeWritten) {
    for (const bool link_there : {false, true}) {
        SCOPED_TRACE(link_there ? "a link there" : "nothing there");
        TempDir dir;
        if (link_there) ::symlink("nowhere", "x.lck");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::chmod(".", 0555);
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
            ::_exit(static_cast<int>(FileLock("x.lck").state()));
        }
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        ::chmod(".", 0700);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(static_cast<int>(FileLock::State::unavailable), WEXITSTATUS(status));
        EXPECT_EQ(link_there, std::filesystem::is_symlink("x.lck"));
    }
}

} // namespace
} // namespace vt::testing
