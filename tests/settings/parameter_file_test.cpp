#include "console/run_error.h"
#include "console/testing/temp_dir.h"
#include "console/text_file.h"
#include "settings/credits.h"
#include "settings/parameter_file.h"
#include "tests/support/another_user.h"
#include "tests/support/case_names.h"
#include "tests/support/crlf.h"
#include "tests/support/failure_codes.h"
#include "tests/support/settings_files.h"
#include "tests/support/sync_calls.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace vt::testing {
namespace {

const std::string kNoWithFF("NO\xff", 3);

// The values of the default file, written out here rather than taken from the
// code that writes it.
DriverSettings defaults() {
    return {"2", "1200", "800", "10", "YES", "1", "4", "38400", kNoWithFF};
}

std::vector<std::string> values(const DriverSettings& s) {
    return {s.tfpcx_com, s.tfpcx_baud, s.tfpcx_buffers, s.tfpcx_channels, s.tfpcx_ini,
            s.pctnc_com, s.pctnc_irq,  s.pctnc_baud,    s.terminal_mode};
}

DriverSettings read_back() {
    DriverSettings s;
    read_parameters(s);
    return s;
}

TEST(DefaultParameterFile, IsTheHeaderBoxAndTheNineDefaults) {
    TempDir dir;
    write_default_parameters();
    const std::string text = read_file(kParameterFileName);
    EXPECT_EQ(fixture("default.dat"), text);

    const std::vector<std::string> lines = split_crlf(text);
    ASSERT_EQ(16u, lines.size());
    const std::string rule(54, '#');
    const std::string blank = "#" + std::string(52, ' ') + "#";
    EXPECT_EQ(rule, lines[0]);
    EXPECT_EQ(blank, lines[1]);
    // 34 bytes before the credit and 5 after it leave 15 for kParameterCredit in a line of 54.
    EXPECT_EQ("#  VELO-TAR v2.2  (Final)         " + std::string(kParameterCredit) + "    #",
              lines[2]);
    EXPECT_EQ(54u, lines[2].size());
    EXPECT_EQ(blank, lines[3]);
    EXPECT_EQ("#  Deze file NIET editten of veranderen !!!!         #", lines[4]);
    EXPECT_EQ(blank, lines[5]);
    EXPECT_EQ(rule, lines[6]);
    EXPECT_EQ(values(defaults()), std::vector<std::string>(lines.begin() + 7, lines.end()));
}

TEST(DefaultParameterFile, ReadsBackAsTheDefaults) {
    TempDir dir;
    write_default_parameters();
    EXPECT_EQ(values(defaults()), values(read_back()));
    EXPECT_FALSE(is_yes(read_back().terminal_mode));
}

TEST(DefaultParameterFile, ReplacesADamagedFile) {
    TempDir dir;
    write_file(kParameterFileName, std::string(100000, '\0'));
    write_default_parameters();
    EXPECT_EQ(fixture("default.dat"), read_file(kParameterFileName));
}

// What may stand under velotar.dat's name when the defaults are written, and
// what it must not lead to: a file written anywhere but in velotar.dat itself.
struct Leftover {
    // make puts something under velotar.dat's name in a fresh directory that already has a
    // subdirectory outside; it may fail without a report, and the test finds out afterwards.
    const char* name;
    std::function<void()> make;
};

const Leftover kLeftovers[] = {
    {"a link to a file that does not exist", [] { ::symlink("outside/made", kParameterFileName); }},
    {"a link to a file elsewhere",
     [] {
         write_file("outside/kept", "kept\r\n");
         ::symlink("outside/kept", kParameterFileName);
     }},
    {"a pipe no one reads", [] { ::mkfifo(kParameterFileName, 0644); }},
    {"another user's link in a sticky folder",
     [] {
         ::chmod(".", 01777);
         link_as_another_user(".", "outside/made", kParameterFileName);
     }},
};

TEST(DefaultParameterFile, ReplacesWhateverStandsUnderItsNameWithoutWritingThrough) {
    std::string not_made;
    for (const Leftover& leftover : kLeftovers) {
        SCOPED_TRACE(leftover.name);
        TempDir dir;
        ::mkdir("outside", 0755);
        leftover.make();
        struct stat made {};
        // lstat looks at the link itself. With stat the link to a missing file would count as not
        // made and its case would be passed over.
        if (::lstat(kParameterFileName, &made) != 0) {
            not_made += std::string(" ") + leftover.name + ";";
            continue;
        }
        // Opening the pipe to write would wait for a reader that never comes, and opening a link
        // would write to its target. The checks below therefore want a regular file here and
        // outside/ as it was.
        write_default_parameters();
        struct stat st {};
        ASSERT_EQ(0, ::lstat(kParameterFileName, &st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(fixture("default.dat"), read_file(kParameterFileName));
        EXPECT_FALSE(std::filesystem::exists("outside/made"));
        if (std::filesystem::exists("outside/kept")) {
            EXPECT_EQ("kept\r\n", read_file("outside/kept"));
        }
    }
    // Skipping waits until the other cases have run, so one that cannot be set up does not hide
    // their results.
    if (!not_made.empty()) GTEST_SKIP() << "these cases need root, not run:" << not_made;
}

struct ReadCase {
    const char* name;
    std::string file;
    std::vector<std::string> expected;
};
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ParameterReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ParameterReading, TakesTheValueLinesWhole) {
    TempDir dir;
    write_file(kParameterFileName, GetParam().file);
    EXPECT_EQ(GetParam().expected, values(read_back()));
}

std::vector<std::string> defaults_with(std::map<int, std::string> changes) {
    std::vector<std::string> v = values(defaults());
    for (const auto& [line, text] : changes) v.at(static_cast<std::size_t>(line - 8)) = text;
    return v;
}

std::string lf_only(const std::string& crlf) {
    std::string text;
    for (const auto& line : split_crlf(crlf)) text += line + "\n";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ParameterReading,
    ::testing::Values(
        ReadCase{"LeadingAndTrailingBlanksKept",
                 parameters_with({{8, " 2"}, {10, "800 "}, {15, "38400 "}}),
                 defaults_with({{8, " 2"}, {10, "800 "}, {15, "38400 "}})},
        ReadCase{"ByteFFKeptAndNoWithoutIt", parameters_with({{12, "\xff"}, {16, "NO"}}),
                 defaults_with({{12, "\xff"}, {16, "NO"}})},
        ReadCase{"SeventeenLinesReadTheFirstSixteen", fixture("default.dat") + "YES\r\n",
                 values(defaults())},
        ReadCase{"HeaderMayHoldAnything",
                 parameters_with({{1, ""}, {2, ""}, {3, "anything, \"at all\""}, {7, ""}}),
                 values(defaults())},
        ReadCase{"UnixLineEnds", lf_only(fixture("default.dat")), values(defaults())},
        ReadCase{"NulBytesKept", parameters_with({{13, std::string("1\0", 2)}}),
                 defaults_with({{13, std::string("1\0", 2)}})},
        ReadCase{"AMegabyteLineIsCut",
                 parameters_with({{3, std::string(1 << 20, '#')}, {9, std::string(1 << 20, '9')}}),
                 defaults_with({{9, std::string(kMaxLineLength, '9')}})},
        ReadCase{"EmptyValueLines", parameters_with({{8, ""}, {16, ""}}),
                 defaults_with({{8, ""}, {16, ""}})}),
    CaseName());

// join_crlf ends each line, so first_lines(15) plus NO is a file of 16 lines whose last has no
// end. A count above 16 would add empty lines.
std::string first_lines(int count) {
    std::vector<std::string> lines = split_crlf(fixture("default.dat"));
    lines.resize(static_cast<std::size_t>(count));
    return join_crlf(lines);
}

struct FailCase {
    const char* name;
    std::function<void()> prepare;
    int code;
};
void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}

class ParameterFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(ParameterFailure, RaisesItsCode) {
    TempDir dir;
    GetParam().prepare();
    EXPECT_EQ(GetParam().code, error_code_of([] { read_back(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ParameterFailure,
    ::testing::Values(
        FailCase{"Missing", [] {}, error_code::file_not_found},
        FailCase{"FifteenLines", [] { write_file(kParameterFileName, first_lines(15)); },
                 error_code::input_past_end},
        FailCase{"LastLineWithoutLineEndIsStillALine",
                 [] { write_file(kParameterFileName, first_lines(15) + "NO"); }, 0},
        FailCase{"Empty", [] { write_file(kParameterFileName, ""); }, error_code::input_past_end},
        FailCase{"NoLineEndsAtAll",
                 [] { write_file(kParameterFileName, std::string(1 << 20, 'x')); },
                 error_code::input_past_end},
        FailCase{"ADirectory", [] { ::mkdir(kParameterFileName, 0755); },
                 error_code::path_file_access_error},
        // Neither may hold the start: a pipe no one writes, an endless line.
        FailCase{"APipe", [] { ::mkfifo(kParameterFileName, 0644); },
                 error_code::path_file_access_error},
        FailCase{"ALinkToAnEndlessDevice", [] { ::symlink("/dev/zero", kParameterFileName); },
                 error_code::path_file_access_error},
        FailCase{"ALinkToAFileIsTheFile",
                 [] {
                     // The reader follows a link as long as it ends at a regular file; the device
                     // in the case before shows the other outcome.
                     write_file("elsewhere.dat", fixture("default.dat"));
                     ::symlink("elsewhere.dat", kParameterFileName);
                 },
                 0}),
    CaseName());

struct SaveCase {
    const char* name;
    std::string file;
};
void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveUnchanged : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveUnchanged, GivesTheSameBytes) {
    TempDir dir;
    write_file(kParameterFileName, GetParam().file);
    // The argument is evaluated first, so the old file is read in full before the save starts.
    write_parameters(read_back());
    EXPECT_EQ(GetParam().file, read_file(kParameterFileName));
    EXPECT_EQ(std::vector<std::string>{kParameterFileName}, dir.entries());
}

INSTANTIATE_TEST_SUITE_P(Files, SaveUnchanged,
                         ::testing::Values(SaveCase{"AsShipped", fixture("default.dat")},
                                           SaveCase{"BlanksAndANulInTheValues",
                                                    parameters_with({{8, " 2"},
                                                                     {10, "800 "},
                                                                     {11, std::string("1\0", 2)},
                                                                     {15, "38400 "},
                                                                     {16, "YES"}})}),
                         CaseName());

TEST(ParameterSaving, ExtraLinesDisappear) {
    TempDir dir;
    write_file(kParameterFileName, fixture("default.dat") + "extra\r\n");
    write_parameters(read_back());
    EXPECT_EQ(fixture("default.dat"), read_file(kParameterFileName));
}

TEST(ParameterSaving, WritesTheNewValues) {
    TempDir dir;
    write_default_parameters();
    DriverSettings changed = defaults();
    changed.pctnc_baud = "9600 ";
    changed.terminal_mode = "YES";
    write_parameters(changed);
    EXPECT_EQ(parameter_file_text(changed), read_file(kParameterFileName));
    EXPECT_EQ(values(changed), values(read_back()));
}

// Caps the size of any file the process writes, so that a write fails part of
// the way through; the signal that would end the process is held off meanwhile.
class FileSizeLimit {
  public:
    // Passing the limit sends SIGXFSZ, which ends a process by default; with the signal ignored
    // the write returns an error instead. The limit holds for any file of the process, so the
    // object should live just around the call under test and no longer.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // The copy keeps the hard limit. Lowering just the soft one lets the destructor raise it
        // again without special rights.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*previous_signal_)(int) = nullptr;
};

TEST(ParameterSaving, AFailureHalfWayLeavesTheOldFileWhole) {
    TempDir dir;
    const std::string old_file = parameters_with({{8, "3"}, {16, "YES"}});
    write_file(kParameterFileName, old_file);
    DriverSettings changed = read_back();
    changed.tfpcx_com = "4";

    int code = 0;
    {
        FileSizeLimit limit(old_file.size() / 2);
        code = error_code_of([&] { write_parameters(changed); });
    }
    EXPECT_EQ(error_code::disk_full, code);
    EXPECT_EQ(old_file, read_file(kParameterFileName));
    EXPECT_EQ(std::vector<std::string>{kParameterFileName}, dir.entries());
}

// Counts names that begin with velotar.dat and a dot; velotar.dat itself has no such dot and is
// not counted. rfind from position 0 tests just the start of the name.
std::size_t temporary_files(const TempDir& dir) {
    const std::vector<std::string> names = dir.entries();
    return static_cast<std::size_t>(std::count_if(names.begin(), names.end(), [](const auto& n) {
        return n.rfind(std::string(kParameterFileName) + ".", 0) == 0;
    }));
}

TEST(ParameterSaving, SavesKilledAtAnyMomentLeaveAtMostOneTemporaryFile) {
    TempDir dir;
    write_default_parameters();
    DriverSettings changed = defaults();
    changed.tfpcx_com = "4";
    // Whatever the moment of the kill, the file must equal one of these two texts in full.
    const std::string versions[] = {parameter_file_text(defaults()), parameter_file_text(changed)};
    // A fixed seed repeats the sequence of waits, each under 3000 microseconds, though where in a
    // save the signal lands still varies.
    std::mt19937 random(14);
    for (int i = 0; i < 200; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child must not leave this block: an exception carried on would take a second
            // process through the rest of the test program.
            try {
                for (int n = 0;; ++n) write_parameters(n % 2 == 0 ? changed : defaults());
            } catch (...) {
            }
            ::_exit(1);
        }
        ::usleep(static_cast<useconds_t>(random() % 3000));
        ::kill(pid, i % 2 == 0 ? SIGKILL : SIGTERM);
        ::waitpid(pid, nullptr, 0);
        // The child has been waited for, so nothing is still writing. One file can be left by the
        // save that was cut off; a second would mean that saves do not clear away what earlier
        // ones left.
        ASSERT_LE(temporary_files(dir), 1u) << "after " << i + 1 << " interrupted saves";
        const std::string text = read_file(kParameterFileName);
        ASSERT_TRUE(text == versions[0] || text == versions[1]) << text;
    }
    remove_unfinished_saves();
    EXPECT_EQ(std::vector<std::string>{kParameterFileName}, dir.entries());
}

TEST(ParameterSaving, RemovesWhatKilledSavesLeftButNotWhatARunningSaveHolds) {
    TempDir dir;
    write_default_parameters();
    // The names differ in their endings: six characters, as in a save's temporary name, against
    // the three of bak, which must survive.
    write_file("velotar.dat.AbC123", "left by a killed save");
    write_file("velotar.dat.held01", "being written");
    write_file("velotar.dat.bak", "not one of ours");
    // Another process holds its temporary file locked while it writes it.
    int ready[2];
    ASSERT_EQ(0, ::pipe(ready));
    const pid_t writer = ::fork();
    if (writer == 0) {
        // flock needs no write access, and the lock lasts as long as the descriptor is open; the
        // pause keeps the process alive for that.
        const int fd = ::open("velotar.dat.held01", O_RDONLY);
        ::flock(fd, LOCK_EX);
        [[maybe_unused]] const ssize_t n = ::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    // The byte is sent after the lock is taken, so waiting for it makes sure that the save below
    // meets a locked file.
    ASSERT_EQ(1, ::read(ready[0], &byte, 1));

    write_parameters(defaults());
    EXPECT_EQ(
        (std::vector<std::string>{kParameterFileName, "velotar.dat.bak", "velotar.dat.held01"}),
        dir.entries());
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    // The writer's death has released the lock, so held01 is now a leftover like the first one and
    // goes; bak stays.
    remove_unfinished_saves();
    EXPECT_EQ((std::vector<std::string>{kParameterFileName, "velotar.dat.bak"}), dir.entries());
    ::close(ready[0]);
    ::close(ready[1]);
}

// Written as a save is, the default file takes its name only once it is
// whole: a write cut short leaves none, and the next start writes it again
// rather than taking a torn one for the operator's.
TEST(DefaultParameterFile, AWriteCutShortLeavesNoFile) {
    TempDir dir;
    int code = 0;
    {
        // Four bytes short of the 433 of the whole file: its last line torn.
        FileSizeLimit limit(429);
        // The header is 7 lines of 54 + 2 bytes, 392, and the nine values with their line ends
        // take 41, together 433. At 429 the last line keeps just its N.
        code = error_code_of([] { write_default_parameters(); });
    }
    EXPECT_EQ(error_code::disk_full, code);
    EXPECT_TRUE(dir.entries().empty());
}

// A directory cannot be replaced by a file: it stays, and the failure names
// velotar.dat for the error screen.
TEST(DefaultParameterFile, ADirectoryUnderItsNameStaysAndTheFailureNamesTheFile) {
    TempDir dir;
    ASSERT_EQ(0, ::mkdir(kParameterFileName, 0755));
    try {
        write_default_parameters();
        ADD_FAILURE() << "written over a directory";
    } catch (const RunError& e) {
        EXPECT_EQ(kParameterFileName, e.file());
    }
    EXPECT_TRUE(std::filesystem::is_directory(kParameterFileName));
    EXPECT_EQ(std::vector<std::string>{kParameterFileName}, dir.entries());
}

TEST(ParameterSaving, AFileDeletedSinceItWasReadIsNotFound) {
    TempDir dir;
    write_default_parameters();
    const DriverSettings settings = read_back();
    ASSERT_EQ(0, ::unlink(kParameterFileName));
    // A save replaces a file but does not make a missing one, which write_default_parameters does.
    EXPECT_EQ(error_code::file_not_found, error_code_of([&] { write_parameters(settings); }));
    EXPECT_TRUE(dir.entries().empty());
}

TEST(ParameterSaving, WriteProtectedDirectoryIsPermissionDenied) {
    TempDir dir;
    write_default_parameters();
    DriverSettings changed = defaults();
    changed.tfpcx_com = "4";
    EXPECT_EQ(error_code::permission_denied,
              run_write_protected([&] { write_parameters(changed); }));
    EXPECT_EQ(fixture("default.dat"), read_file(kParameterFileName));
    EXPECT_EQ(std::vector<std::string>{kParameterFileName}, dir.entries());
}

TEST(ParameterSaving, WriteProtectedDirectoryStopsTheDefaultFileToo) {
    TempDir dir;
    EXPECT_EQ(error_code::permission_denied,
              run_write_protected([] { write_default_parameters(); }));
    EXPECT_TRUE(dir.entries().empty());
}

TEST(ParameterSaving, ADirectoryInPlaceOfTheFileStaysAndFails) {
    TempDir dir;
    ASSERT_EQ(0, ::mkdir(kParameterFileName, 0755));
    EXPECT_NE(0, error_code_of([] { write_parameters(defaults()); }));
    struct stat st {};
    ASSERT_EQ(0, ::stat(kParameterFileName, &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(std::vector<std::string>{kParameterFileName}, dir.entries());
}

// A save's data is on the disk before the file takes velotar.dat's name, and
// the new name is on the disk after: a power cut leaves the old file or the
// new one, never an empty one.
TEST(SavedParameters, AreSyncedUnderTheTemporaryNameAndThenTheDirectory) {
    TempDir dir;
    write_default_parameters();
    DriverSettings changed = defaults();
    changed.tfpcx_com = "3";
    const auto calls = sync_calls([&] { write_parameters(changed); });
    if (!calls) GTEST_SKIP() << "this system cannot catch a process's syncs";
    const std::string saved = read_file(kParameterFileName);
    EXPECT_EQ(parameter_file_text(changed), saved);
    const std::string here = std::filesystem::current_path().string();
    ASSERT_EQ(calls->size(), 2u);
    // /velotar.dat. is 13 characters long, and the 19 in the next check adds the six of the
    // temporary name's ending.
    EXPECT_EQ((*calls)[0].path.substr(0, here.size() + 13), here + "/velotar.dat.");
    EXPECT_EQ((*calls)[0].path.size(), here.size() + 19) << (*calls)[0].path;
    // The first sync must cover the whole text: a smaller size would mean bytes were written after
    // it.
    EXPECT_EQ((*calls)[0].size, static_cast<long long>(saved.size()));
    EXPECT_EQ((*calls)[1].path, here);
}

// velotar.dat is the operator's file: its mode follows the umask, as a file
// the operator made would.
TEST(SavedParameters, TakeTheModeTheUmaskGives) {
    const struct {
        mode_t umask;
        mode_t mode;
    } cases[] = {{022, 0644}, {027, 0640}, {077, 0600}, {0, 0666}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        TempDir dir;
        // The umask is changed for the whole process and put back before the checks.
        const mode_t before = ::umask(c.umask);
        write_default_parameters();
        struct stat made {};
        ::stat(kParameterFileName, &made);
        write_parameters(defaults());
        struct stat saved {};
        ::stat(kParameterFileName, &saved);
        ::umask(before);
        // Both the newly made file and the one a save put in its place must have 0666 without the
        // umask's bits, so 0640 for 027.
        EXPECT_EQ(made.st_mode & 07777, c.mode);
        EXPECT_EQ(saved.st_mode & 07777, c.mode);
    }
}

} // namespace
} // namespace vt::testing
