// Failures in each phase and the fatal screens they lead to.

#include "console/testing/process_rest.h"
#include "settings/config_file.h"
#include "settings/credits.h"
#include "tests/support/case_names.h"
#include "tests/support/keys.h"
#include "tests/support/program_run.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <new>

namespace vt::testing {
namespace {

// A std::string, so that the tests can join it with literals by + and hand it to helpers that take
// a string.
const std::string kBanner(kErrorBanner);

// Compares whole rows: each text is filled with blanks to 80 columns, so stray characters after it
// fail too. Rows missing from the map are not looked at. A text must not be longer than 80, or the
// unsigned subtraction wraps round.
void expect_rows(const ScreenModel& s, const std::map<int, std::string>& rows) {
    for (const auto& [r, text] : rows)
        EXPECT_EQ(row_text(s, r), text + std::string(80 - text.size(), ' ')) << "row " << r;
}

TEST(Errors, MissingConfigIsWrittenAndTheProgramEnds) {
    ProgramRun run;
    run.go();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(std::filesystem::exists("velotar.cfg"));
    EXPECT_FALSE(std::filesystem::exists("velotar.dat"));
    EXPECT_EQ(run.platform.display.inline_text,
              "\n" + kBanner +
                  "\n\nVELOTAR.CFG is now created, please configure first and start "
                  "again!\n");
    // The next start runs normally with the defaults.
    ProgramRun again;
    // Both runs are alive here. The first one's file is read by its full path, because the plain
    // name now means the second run's directory.
    write_file("velotar.cfg", read_file(run.dir.path() + "/velotar.cfg"));
    // No key is scripted, so only the autostart timer can lead to a command; the throw ends the
    // run there.
    again.during_command = [](const std::string&) { throw StopScenario{}; };
    again.go();
    EXPECT_TRUE(again.stopped); // the default autostart started the drivers
    EXPECT_EQ(again.app->config().autostart_seconds, 15);
}

TEST(Errors, WrongLineScreenForShortFileAndEmptySrFlag) {
    std::string short_file = config_with(kNoWaiting);
    short_file.resize(short_file.size() - 2); // line 49 gone with its line end
    // Besides the short file, the flag is empty in three ways: no text, only blanks, and nothing
    // before a comma. The four must give the same screen.
    for (const std::string& cfg : {short_file, config_with(kNoPauses, {{cfg::sr_flag_color, ""}}),
                                   config_with(kAsShipped, {{cfg::sr_flag_color, "   "}}),
                                   config_with(kAsShipped, {{cfg::sr_flag_color, ",B"}})}) {
        ProgramRun run;
        write_file("velotar.cfg", cfg);
        run.go();
        EXPECT_EQ(run.exit_code, 1);
        expect_rows(run.screen(),
                    {{1, ""},
                     {2, kBanner},
                     {3, ""},
                     {4, "ERROR!!"},
                     {5, "There is a wrong line in the file  VELOTAR.CFG !"},
                     {6, "If you can't find it, then delete VELOTAR.CFG and start again."},
                     {7, ""}});
        // Only the first cell of a row is checked for its colour: 15 for the banner, 12 for the
        // error word and 7 for the text, on background 0.
        EXPECT_EQ(run.screen().at(2, 1).attr, make_attribute(15, 0));
        EXPECT_EQ(run.screen().at(4, 1).attr, make_attribute(12, 0));
        EXPECT_EQ(run.screen().at(5, 1).attr, make_attribute(7, 0));
        // The last text is on row 6, so the cursor shows that a line end followed it.
        EXPECT_EQ(run.screen().row(), 7);
    }
}

struct UnknownCase {
    const char* name;
    FileLines lines;
    int code;
};
// GoogleTest finds this by the argument's namespace and prints the name in place of the struct's
// raw bytes, so it has to stay in the namespace of the type.
void PrintTo(const UnknownCase& c, std::ostream* os) {
    *os << c.name;
}

class UnknownError : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownError, ShowsTheCode) {
    ProgramRun run;
    write_file("velotar.cfg", config_with(kNoPauses, GetParam().lines));
    run.go();
    EXPECT_EQ(run.exit_code, 1);
    // Two blanks stand before the code and one after it, as in "Unknown error:  5 ". The last one
    // looks the same as the padding of expect_rows.
    std::string line = "Unknown error:  ";
    line += std::to_string(GetParam().code);
    line += ' ';
    expect_rows(run.screen(), {{2, kBanner}, {4, "ERROR!!"}, {5, line}, {6, ""}});
    EXPECT_EQ(run.platform.keys.polls(), 0); // before any key was read
}

// Code 5 stands for a number that can be read but is out of range, 6 for one too large to be held
// at all. The case with two bad lines expects 5: the status colour 40 has to be met before the
// label's 70000, which alone would give 6. For autostart, 86401 is one above the largest accepted
// value.
INSTANTIATE_TEST_SUITE_P(
    Causes, UnknownError,
    ::testing::Values(UnknownCase{"TitleColour40", {{cfg::title_fg, "40"}}, 5},
                      UnknownCase{"LabelColour40", {{cfg::label_color, "40"}}, 5},
                      UnknownCase{
                          "ColourTooLargeForAWholeNumber", {{cfg::status_text_color, "70000"}}, 6},
                      UnknownCase{"HeadingColourFailsBeforeALaterLabel",
                                  {{cfg::status_text_color, "40"}, {cfg::label_color, "70000"}},
                                  5},
                      UnknownCase{"AutostartRoundsToZero", {{cfg::autostart_seconds, "0.4"}}, 5},
                      UnknownCase{"AutostartAboveADay", {{cfg::autostart_seconds, "86401"}}, 5},
                      UnknownCase{"AutostartNegative", {{cfg::autostart_seconds, "-3"}}, 5}),
    CaseName());

// Anything but a regular file under a file's name: none of them may hold the
// program up. A case that hangs is ended by the alarm, which fails the test.
struct NotAFile {
    // Shown in failure messages, and also compared by the parameter file test to skip the
    // directory: rename that entry in both places.
    const char* name;
    std::function<void(const char* file)> make;
};

// Each kind stops a careless reader in its own way: a directory has no text to read, opening a
// pipe for reading blocks until a writer comes, and the device delivers bytes without end, so
// reading to the end of the file would not finish.
const NotAFile kNotFiles[] = {
    {"a directory", [](const char* f) { std::filesystem::create_directory(f); }},
    {"a pipe no one writes", [](const char* f) { ::mkfifo(f, 0644); }},
    {"a link to an endless device", [](const char* f) { ::symlink("/dev/zero", f); }},
};

// A process has a single alarm, so two of these must not overlap: the second would replace the
// first one's deadline, and whichever ended first would cancel it.
class EndedIfItHangs {
  public:
    // alarm() takes whole seconds. Rounding up keeps a patience below one second from becoming 0,
    // which would set no alarm; 2.5 seconds become 3.
    EndedIfItHangs() {
        ::alarm(static_cast<unsigned>(std::chrono::ceil<std::chrono::seconds>(kPatience).count()));
    }
    // Without this the alarm would still be running and could kill a later test.
    ~EndedIfItHangs() { ::alarm(0); }
    // A copy's destructor would cancel the alarm while the first object still relies on it.
    EndedIfItHangs(const EndedIfItHangs&) = delete;
    EndedIfItHangs& operator=(const EndedIfItHangs&) = delete;
};

TEST(Errors, ConfigThatIsNoFileGivesTheUnknownErrorScreen) {
    for (const NotAFile& not_a_file : kNotFiles) {
        SCOPED_TRACE(not_a_file.name);
        ProgramRun run;
        // Made after the run exists, since the relative name refers to that run's directory.
        not_a_file.make("velotar.cfg");
        // Armed anew for each kind of file and, being declared last, cancelled before the run is
        // torn down.
        const EndedIfItHangs deadline;
        run.go();
        EXPECT_EQ(run.exit_code, 1);
        expect_rows(run.screen(), {{4, "ERROR!!"},
                                   {5, "Unknown error:  75 "},
                                   {6, "velotar.cfg: Path/File access error"}});
    }
}

TEST(Errors, ParameterFileThatIsAPipeOrDeviceIsReplacedByDefaults) {
    for (const NotAFile& not_a_file : kNotFiles) {
        if (std::string(not_a_file.name) == "a directory")
            continue; // cannot be replaced: the handling state test below
        SCOPED_TRACE(not_a_file.name);
        ProgramRun run;
        write_file("velotar.cfg", config_with(kNoWaiting));
        not_a_file.make("velotar.dat");
        const EndedIfItHangs deadline;
        run.go();
        EXPECT_TRUE(run.exhausted); // waiting on the main menu
        EXPECT_EQ(cells_text(run.screen(), 10, 27, 31), "38400");
        struct stat st {};
        // lstat looks at the entry itself and does not follow a link, so this shows that the pipe
        // or link was replaced by a file, not written through.
        ASSERT_EQ(0, ::lstat("velotar.dat", &st));
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(read_file("velotar.dat").size(), 7 * 56u + 41);
    }
}

TEST(Errors, MissingOrShortParameterFileIsReplacedByDefaults) {
    // -1 stands for no file, 0 for an empty one, and 15 for a file that has lines but too few of
    // them.
    for (int lines : {-1, 0, 15}) {
        ProgramRun run;
        write_file("velotar.cfg", config_with(kNoWaiting));
        if (lines >= 0) {
            std::string dat;
            for (int i = 0; i < lines; ++i) dat += "X\r\n";
            write_file("velotar.dat", dat);
        }
        run.go();
        EXPECT_TRUE(run.exhausted) << lines;
        // The short file holds nothing but X lines, so a value taken over from it would show here.
        EXPECT_EQ(run.app->settings().terminal_mode, "NO\xFF") << lines;
        EXPECT_EQ(cells_text(run.screen(), 10, 27, 31), "38400") << lines;
        EXPECT_EQ(read_file("velotar.dat").size(), 7 * 56u + 41);
        // The repair is over and normal running has resumed, unlike in the test below, where it
        // fails.
        EXPECT_FALSE(run.app->console().handling_state());
    }
}

// velotar.dat cannot be written: the repair fails inside its handler. The
// program's own screen shows the code and names the file, not a bare
// message.
TEST(Errors, AFailureInTheHandlingStateShowsTheCodeAndTheFile) {
    ProgramRun run;
    write_file("velotar.cfg", config_with(kNoWaiting));
    // A directory can neither be opened for writing nor be replaced by renaming a file over it, so
    // the repair has to fail.
    std::filesystem::create_directory("velotar.dat");
    run.go();
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(run.app->console().handling_state());
    expect_rows(run.screen(), {{2, kBanner},
                               {4, "ERROR!!"},
                               {5, "Unknown error:  75 "},
                               {6, "velotar.dat: Path/File access error"},
                               {7, ""}});
    EXPECT_TRUE(std::filesystem::is_directory("velotar.dat"));
}

// A link to nowhere under velotar.cfg's name is no configuration: the
// default file takes its place, and nothing is written where it points.
TEST(Errors, ConfigThatIsADanglingLinkIsReplacedNotWrittenThrough) {
    ProgramRun run;
    // The link's directory exists, so writing through the link would succeed. Without it the check
    // for made.cfg would pass whatever the program did.
    std::filesystem::create_directory("outside");
    ::symlink("outside/made.cfg", "velotar.cfg");
    run.go();
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_FALSE(std::filesystem::exists("outside/made.cfg"));
    EXPECT_FALSE(std::filesystem::is_symlink("velotar.cfg"));
    EXPECT_EQ(default_config_text(), read_file("velotar.cfg"));
    EXPECT_NE(run.platform.display.inline_text.find("VELOTAR.CFG is now created"),
              std::string::npos)
        << run.platform.display.inline_text;
}

TEST(Errors, MemoryRunningOutEndsWithTheStandardMessage) {
    ProgramRun run(config_with(kNoWaiting));
    run.key("x");
    // Thrown while the program reads a key, so the failure comes up through the running main loop.
    run.keys.on_key = [](const std::string&) { throw std::bad_alloc(); };
    run.go();
    EXPECT_EQ(run.exit_code, 1);
    // The message's row depends on where the cursor stood, so it is found from the cursor, one row
    // below it. The text compared is 13 characters long.
    EXPECT_EQ(row_text(run.screen(), run.screen().row() - 1).substr(0, 13), "Out of memory");
}

// Runs the program in a child process without the right to read velotar.cfg
// (dropping root first, which reads anything) and returns its rows 1 to 8.
// The child's directory lies in one this process removes: a child that is no
// longer root cannot remove its own.
std::string rows_without_read_permission() {
    // Made before the fork, and removed by the parent alone: the child leaves through _exit, which
    // runs no destructors.
    const ScratchDir outer;
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::setenv("TMPDIR", outer.path().c_str(), 1);
        // Outlives the inner block, which is there to destroy the run before _exit would skip its
        // destructor.
        std::string out;
        {
            ProgramRun run;
            // The file is written and closed to readers while the child still has its full rights.
            write_file("velotar.cfg", config_with(kNoWaiting));
            ::chmod("velotar.cfg", 0);
            // The group goes first, because a process that has given up root may no longer change
            // it. A child that fails here sends no rows, and the comparison fails.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
            run.go();
            for (int r = 1; r <= 8; ++r) out += row_text(run.screen(), r) + "\n";
        }
        if (::write(fds[1], out.data(), out.size()) < 0) ::_exit(3);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    // read returns 0 only when no write end is open any more. The parent therefore closes its own
    // before this loop, or it would wait for ever.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, n);
    ::close(fds[0]);
    // Waiting removes the ended child from the process table. The status is not looked at: a child
    // that ended early shows by its missing rows.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

TEST(Errors, UnreadableConfigGivesTheDiskScreenBelowWhatWasThere) {
    const std::string rows = rows_without_read_permission();
    // The same filling to 80 columns as in expect_rows, plus the line end that the child adds to
    // each row.
    auto row = [](const std::string& text) {
        return text + std::string(80 - text.size(), ' ') + "\n";
    };
    // No display reset: the text starts where the cursor stood, row 1.
    EXPECT_EQ(rows, row("") + row(kBanner) + row("") + row("ERROR!!") +
                        row("Sorry, disk is not ready!!") +
                        row("It is write protected or it is crashed!") +
                        row("Correct this problem and start again.") + row(""));
}

} // namespace
} // namespace vt::testing
