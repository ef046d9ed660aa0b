// The real program on a pseudo-terminal: F5, Shift+F5 and F3 hand their
// batch files to the command interpreter named by COMSPEC, or, without one, to
// the interpreter installed beside the program, which runs the drivers.

#include "console/testing/pty_harness.h"
#include "settings/parameter_file.h"
#include "tests/support/another_user.h"
#include "tests/support/case_names.h"
#include "tests/support/crlf.h"
#include "tests/support/keys.h"
#include "tests/support/program_run.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

namespace vt::testing {
namespace {

using namespace std::chrono_literals;

const std::string kProgram = VELOTAR_BINARY_DIR "/velotar";

void write_script(const std::string& path, const std::string& body) {
    write_file(path, "#!/bin/sh\n" + body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Stands in for the command interpreter: records its arguments and keeps a
// copy of the batch file it was asked to run. While the file "hold" exists it
// does not return before "release" appears, so the test can look at the
// screen while the script "runs".
constexpr const char* kRecorder = R"(n=$(($(cat commands.log 2>/dev/null | wc -l) + 1))
printf '%s\n' "$*" >> commands.log
for word in $*; do
    case "$word" in
    runpctnc.bat|extern.bat) cp "$word" "seen-$n-$word" ;;
    esac
done
if [ -e hold ]; then
    i=0
    while [ ! -e release ] && [ $i -lt 2400 ]; do sleep 0.05; i=$((i + 1)); done
fi
)";

// Stands in for a driver: records how it was called.
std::string driver(const std::string& name, const std::string& extra = "") {
    return "printf '%s\\n' \"" + name + " $*\" >> drivers.log\n" + extra;
}

struct Station {
    TempDir dir;
    std::unique_ptr<PtyHarness> program;
    // The terminal the program is started on.
    bool utf8_terminal = true;
    bool answers = false;

    explicit Station(const DriverSettings& settings = default_settings()) {
        // Short pauses keep the effects quick; no autostart.
        write_file("velotar.cfg",
                   config_with(kNoWaiting, {{cfg::led_delay, "1"}, {cfg::scroll_delay, "20"}}));
        write_file("velotar.dat", parameter_file_text(settings));
        std::filesystem::create_directory("bin");
    }

    // behind_shell: run by a shell that ignores the terminal's hang-up, as a
    // session leader may; it writes the program's exit status to "ended".
    void start(std::vector<std::pair<std::string, std::string>> env, bool behind_shell = false) {
        ASSERT_TRUE(std::filesystem::exists(kProgram)) << "build the velotar target first";
        PtyOptions o;
        o.path = kProgram;
        if (behind_shell) {
            o.path = "/bin/sh";
            o.args = {"-c", "trap '' HUP; '" + kProgram + "'; echo $? > ended"};
        }
        o.env = std::move(env);
        // A terminal with 16 colours or more shows the PC's bright ones as such.
        o.env.emplace_back("TERM", "xterm-256color");
        o.working_dir = dir.path();
        o.utf8 = utf8_terminal;
        o.answers = answers;
        program = std::make_unique<PtyHarness>(o);
        ASSERT_TRUE(wait_for_menu()) << program->row_text(23);
    }

    // No COMSPEC: the interpreter beside the program runs the scripts, and
    // finds the stand-in drivers in bin/ first.
    void start_without_comspec(bool behind_shell = false) {
        const char* path = std::getenv("PATH");
        start({{"COMSPEC", ""}, {"PATH", dir.path() + "/bin:" + (path ? path : "/usr/bin:/bin")}},
              behind_shell);
    }

    bool menu_shown() const {
        return program->row_cp437(23).find("F5Start TNC") != std::string::npos &&
               program->row_cp437(19).find("actief") == std::string::npos;
    }
    bool wait_for_menu() {
        return program->wait_until([&] { return menu_shown(); }, kPatience);
    }
    bool wait_for_file(const std::string& name) {
        return program->wait_until([&] { return exists(name); }, kPatience);
    }
    void quit() {
        program->send(xterm::kF10);
        const auto status = program->wait_exit(kPatience);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited);
        EXPECT_EQ(status->code, 0);
    }
};

TEST(DriversOnATerminal, ComspecIsAskedToRunEachBatchFile) {
    Station station;
    write_script("bin/recorder", kRecorder);
    ASSERT_NO_FATAL_FAILURE(station.start({{"COMSPEC", station.dir.path() + "/bin/recorder"}}));
    PtyHarness& p = *station.program;

    // F5: the notice stays on the dimmed screen while the script runs.
    write_file("hold", "");
    p.send(xterm::kF5);
    ASSERT_TRUE(station.wait_for_file("seen-1-runpctnc.bat"));
    EXPECT_TRUE(
        p.wait_until([&] { return p.cells_cp437(19, 30, 48) == "PCTNC is nu actief!"; }, kPatience))
        << p.row_text(19);
    EXPECT_EQ(p.cells_cp437(22, 32, 45), " ALT-X to exit");
    EXPECT_EQ(p.cell_fg_pc(19, 30), 11);
    EXPECT_EQ(p.cell_fg_pc(6, 5), 8) << "labels dimmed";
    write_file("release", "");
    ASSERT_TRUE(station.wait_for_menu());
    std::filesystem::remove("hold");
    EXPECT_EQ(p.cell_fg_pc(6, 5), 3) << "configured colours back";

    p.send(xterm::kF3);
    ASSERT_TRUE(station.wait_for_file("seen-2-extern.bat"));
    ASSERT_TRUE(station.wait_for_menu());

    p.send(xterm::kShiftF5);
    ASSERT_TRUE(station.wait_for_file("seen-3-runpctnc.bat"));
    ASSERT_TRUE(station.wait_for_menu());
    station.quit();

    EXPECT_EQ(read_file("commands.log"), "/C runpctnc.bat\n/C call extern.bat\n/C runpctnc.bat\n");
    EXPECT_EQ(read_file("seen-1-runpctnc.bat"),
              join_crlf({"@Echo off", "Tfpcx -PCOM2 -B1200 -BU800 -C0B -Ftfpcx.ini >Nul",
                         "PcTnc COM:1 IRQ:4 BAUD:38400 >Nul", "Tfpcx -u >Nul", "Echo.", ""}));
    EXPECT_EQ(read_file("seen-2-extern.bat"),
              join_crlf({"@Echo off", "cls", "Command.com", "cls"}));
    EXPECT_EQ(
        read_file("seen-3-runpctnc.bat"),
        join_crlf({"@Echo off", "Echo.", "Tfpcx -PCOM2 -B1200 -BU800 -C0B -Ftfpcx.ini ",
                   "PcTnc COM:1 IRQ:4 BAUD:38400 ", "Tfpcx -u", "Echo.", "Echo.", "Pause", ""}));
    EXPECT_FALSE(exists("runpctnc.bat"));
    EXPECT_FALSE(exists("extern.bat"));
}

// A folder every user may write, as the system's temporary folder: links
// another user left under the names of the files the program writes are
// replaced (the program runs as root here, who may replace them), never
// followed. Where they cannot be replaced the error screen names the file
// (tests/launch/batch_file_test.cpp).
TEST(DriversOnATerminal, AnotherUsersLinksInAStickyFolderAreReplacedNotFollowed) {
    if (!can_act_as_another_user()) GTEST_SKIP() << "needs root to plant another user's links";
    Station station;
    std::filesystem::create_directory("outside");
    std::filesystem::remove(kParameterFileName);
    ASSERT_EQ(0, ::chmod(".", 01777));
    for (const char* name : {"runpctnc.bat", "extern.bat", kParameterFileName})
        ASSERT_TRUE(link_as_another_user(station.dir.path(), "outside/elsewhere", name)) << name;
    write_script("bin/recorder", kRecorder);
    ASSERT_NO_FATAL_FAILURE(station.start({{"COMSPEC", station.dir.path() + "/bin/recorder"}}));
    PtyHarness& p = *station.program;
    p.send(xterm::kF5);
    ASSERT_TRUE(station.wait_for_file("seen-1-runpctnc.bat"));
    ASSERT_TRUE(station.wait_for_menu());
    p.send(xterm::kF3);
    ASSERT_TRUE(station.wait_for_file("seen-2-extern.bat"));
    ASSERT_TRUE(station.wait_for_menu());
    station.quit();
    EXPECT_FALSE(exists("outside/elsewhere"));
    EXPECT_EQ(read_file(kParameterFileName), parameter_file_text(default_settings()));
}

TEST(DriversOnATerminal, WithoutComspecTheDriversRunInTurn) {
    Station station;
    write_script("bin/tfpcx", driver("tfpcx", "echo 'TFPCX loaded'\n"));
    write_script("bin/pctnc", driver("pctnc", "echo 'PCTNC running'\n"));
    ASSERT_NO_FATAL_FAILURE(station.start_without_comspec());
    PtyHarness& p = *station.program;

    p.send(xterm::kF5);
    ASSERT_TRUE(p.wait_until(
        [&] { return read_file("drivers.log").find("tfpcx -u") != std::string::npos; }, kPatience));
    ASSERT_TRUE(station.wait_for_menu());
    station.quit();

    EXPECT_EQ(read_file("drivers.log"), "tfpcx -PCOM2 -B1200 -BU800 -C0B -Ftfpcx.ini\n"
                                        "pctnc COM:1 IRQ:4 BAUD:38400\n"
                                        "tfpcx -u\n");
    EXPECT_FALSE(exists("runpctnc.bat"));
    EXPECT_EQ(p.output().find("TFPCX loaded"), std::string::npos) << "sent to Nul";
    EXPECT_EQ(p.output().find("PCTNC running"), std::string::npos) << "sent to Nul";
}

TEST(DriversOnATerminal, F5WithoutDriversSaysSoAndWaitsForAKey) {
    Station station;
    ASSERT_NO_FATAL_FAILURE(station.start_without_comspec());
    PtyHarness& p = *station.program;

    p.send(xterm::kF5);
    const std::string notice = "runpctnc.bat: a program was not found - press a key";
    ASSERT_TRUE(p.wait_until([&] { return p.row_cp437(25).starts_with(notice); }, kPatience))
        << p.row_text(25);
    EXPECT_EQ(p.row_cp437(25), notice + std::string(80 - notice.size(), ' '));
    EXPECT_EQ(p.cell_fg_pc(25, 1), 0);
    EXPECT_EQ(p.cell_bg_pc(25, 1), 3);
    EXPECT_EQ(p.cell_bg_pc(25, 80), 3);
    // The interpreter's own words stay above it, and the notice stays.
    EXPECT_NE(p.output().find("Bad command or file name"), std::string::npos);
    ASSERT_TRUE(p.settle());
    EXPECT_FALSE(station.menu_shown());
    EXPECT_TRUE(p.row_cp437(25).starts_with(notice));

    // F10 takes the notice away and does nothing else: the menu, not a quit.
    p.send(xterm::kF10);
    ASSERT_TRUE(station.wait_for_menu());
    EXPECT_TRUE(p.running());
    EXPECT_FALSE(exists("runpctnc.bat"));
    station.quit();
}

struct UnstartableCase {
    const char* name;
    const char* comspec; // in the station's directory
    const char* notice_end;
};
void PrintTo(const UnstartableCase& c, std::ostream* os) {
    *os << c.name;
}

const UnstartableCase kUnstartableCases[] = {
    {"a directory", "bin", "/bin: the interpreter could not be started - press a key"},
    {"a file that is not executable", "velotar.dat",
     "velotar.dat: the interpreter could not be started - press a key"},
    {"nothing of that name", "command.com",
     "command.com: the interpreter was not found - press a key"},
};

class DriversWithoutInterpreter : public ::testing::TestWithParam<UnstartableCase> {};

TEST_P(DriversWithoutInterpreter, F5NamesTheInterpreterAndTheMenuGoesOn) {
    const UnstartableCase& c = GetParam();
    Station station;
    ASSERT_NO_FATAL_FAILURE(station.start({{"COMSPEC", station.dir.path() + "/" + c.comspec}}));
    PtyHarness& p = *station.program;

    p.send(xterm::kF5);
    ASSERT_TRUE(p.wait_until(
        [&] { return p.row_cp437(25).find(c.notice_end) != std::string::npos; }, kPatience))
        << p.row_text(25);
    EXPECT_TRUE(p.running());
    p.send(xterm::kF10);
    ASSERT_TRUE(station.wait_for_menu());
    EXPECT_FALSE(exists("runpctnc.bat"));
    station.quit();
}

INSTANTIATE_TEST_SUITE_P(Cases, DriversWithoutInterpreter, ::testing::ValuesIn(kUnstartableCases),
                         CaseName());

TEST(DriversOnATerminal, VerboseStartShellAndGreetingsOnTheRealInterpreter) {
    Station station;
    write_file("velotar.cfg",
               config_with(kNoWaiting, {{cfg::led_delay, "1"},
                                        {cfg::scroll_delay, "20"},
                                        {cfg::external_program, "extprog --flag  x"}}));
    write_script("bin/tfpcx", driver("tfpcx", "echo 'TFPCX loaded'\n"));
    write_script("bin/pctnc", driver("pctnc", "echo 'PCTNC running'\n"));
    write_script("bin/extprog", driver("extprog"));
    ASSERT_NO_FATAL_FAILURE(station.start_without_comspec());
    PtyHarness& p = *station.program;

    // Shift+F5: the drivers' output stays readable until a key at the Pause.
    p.send(xterm::kShiftF5);
    ASSERT_TRUE(p.wait_until(
        [&] {
            return p.row_cp437(5).find("TFPCX loaded") != std::string::npos &&
                   p.row_cp437(6).find("PCTNC running") != std::string::npos &&
                   read_file("drivers.log").find("tfpcx -u") != std::string::npos;
        },
        kPatience))
        << p.row_text(5) << "\n"
        << p.row_text(6);
    EXPECT_FALSE(station.menu_shown());
    p.send("x");
    ASSERT_TRUE(station.wait_for_menu());

    // F3: the external program with its arguments, then the menu again.
    p.send(xterm::kF3);
    ASSERT_TRUE(p.wait_until(
        [&] { return read_file("drivers.log").find("extprog") != std::string::npos; }, kPatience));
    ASSERT_TRUE(station.wait_for_menu());
    EXPECT_FALSE(exists("extern.bat"));

    // F8: the greetings until Escape.
    p.send(xterm::kF8);
    ASSERT_TRUE(p.wait_until([&] { return p.cells_cp437(6, 62, 72) == "Version 2.2"; }, kPatience));
    EXPECT_EQ(p.cell_fg_pc(6, 62), 14);
    EXPECT_NE(p.row_cp437(14).find("VELO-TAR"), std::string::npos);
    p.send("\x1b");
    ASSERT_TRUE(station.wait_for_menu());
    station.quit();

    EXPECT_EQ(read_file("drivers.log"), "tfpcx -PCOM2 -B1200 -BU800 -C0B -Ftfpcx.ini\n"
                                        "pctnc COM:1 IRQ:4 BAUD:38400\n"
                                        "tfpcx -u\n"
                                        "extprog --flag x\n");
}

TEST(DriversOnATerminal, AutostartStartsTheDriversByItself) {
    Station station;
    write_file("velotar.cfg", config_with(kNoWaiting, {{cfg::autostart_seconds, "1"},
                                                       {cfg::led_delay, "1"},
                                                       {cfg::scroll_delay, "20"}}));
    write_script("bin/tfpcx", driver("tfpcx"));
    // The restart after this start must not start them again.
    write_script("bin/pctnc", driver("pctnc", "cp velotar.cfg.quiet velotar.cfg\n"));
    write_file("velotar.cfg.quiet",
               config_with(kNoWaiting, {{cfg::led_delay, "1"}, {cfg::scroll_delay, "20"}}));
    ASSERT_NO_FATAL_FAILURE(station.start_without_comspec());
    PtyHarness& p = *station.program;
    ASSERT_TRUE(p.wait_until(
        [&] { return read_file("drivers.log").find("tfpcx -u") != std::string::npos; }, kPatience));
    ASSERT_TRUE(station.wait_for_menu());
    station.quit();
    EXPECT_EQ(read_file("drivers.log"), "tfpcx -PCOM2 -B1200 -BU800 -C0B -Ftfpcx.ini\n"
                                        "pctnc COM:1 IRQ:4 BAUD:38400\n"
                                        "tfpcx -u\n");
}

// Behind the size notice an unattended station still starts its drivers, and
// what is typed while they run reaches them, whatever the terminal's size:
// also the keys that leave the notice while no command runs.
TEST(DriversOnATerminal, BehindTheSizeNoticeTheAutostartRunsAndTheCommandGetsItsKeys) {
    Station station;
    write_file("velotar.cfg", config_with(kNoWaiting, {{cfg::autostart_seconds, "1"},
                                                       {cfg::led_delay, "1"},
                                                       {cfg::scroll_delay, "20"}}));
    // The restart after this start must not start it again.
    write_file("velotar.cfg.quiet",
               config_with(kNoWaiting, {{cfg::led_delay, "1"}, {cfg::scroll_delay, "20"}}));
    write_script("bin/reader", "cp velotar.cfg.quiet velotar.cfg\n"
                               ": > started\n"
                               "read -r line\n"
                               "printf '%s\\n' \"$line\" > typed\n"
                               // Then the quit keys, one byte at a time as typed.
                               "stty raw -echo\n"
                               "for n in 1 2 3 4; do\n"
                               "    dd bs=1 count=1 2>/dev/null >> quit-keys\n"
                               "    : > got-$n\n"
                               "done\n");
    PtyOptions o;
    o.path = kProgram;
    o.env = {{"COMSPEC", station.dir.path() + "/bin/reader"}, {"TERM", "xterm-256color"}};
    o.working_dir = station.dir.path();
    o.rows = 23;
    PtyHarness p(o);
    ASSERT_TRUE(p.wait_until(
        [&] { return p.row_cp437(1).find("(F10 or Esc quits)") != std::string::npos; }, kPatience));
    ASSERT_TRUE(p.wait_until([] { return exists("started"); }, kPatience))
        << "the autostart counts behind the notice";
    p.send("hello\r");
    ASSERT_TRUE(p.wait_until([&] { return read_file("typed") == "hello\n"; }, kPatience))
        << read_file("typed");
    // Each key once the one before has arrived: a lone Escape is a key.
    const std::string quit_keys[] = {"q", "Q", "\x1b", "\x03"};
    for (int n = 1; n <= 4; ++n) {
        p.send(quit_keys[n - 1]);
        ASSERT_TRUE(p.wait_until([&] { return exists("got-" + std::to_string(n)); }, kPatience))
            << n;
    }
    EXPECT_EQ(read_file("quit-keys"), "qQ\x1b\x03");
    ASSERT_TRUE(p.wait_until(
        [&] { return p.row_cp437(1).find("(F10 or Esc quits)") != std::string::npos; }, kPatience));
    p.send(xterm::kF10);
    const auto status = p.wait_exit(kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
}

TEST(DriversOnATerminal, TerminalModeShowsTheBannerAbovePctnc) {
    DriverSettings settings = default_settings();
    settings.terminal_mode = "YES";
    Station station(settings);
    write_script("bin/tfpcx", driver("tfpcx"));
    write_script("bin/pctnc", driver("pctnc", "echo 'PCTNC terminal'\n"
                                              "i=0\n"
                                              "while [ ! -e release ] && [ $i -lt 2400 ]; do\n"
                                              "    sleep 0.05; i=$((i + 1))\n"
                                              "done\n"));
    ASSERT_NO_FATAL_FAILURE(station.start_without_comspec());
    PtyHarness& p = *station.program;

    p.send(xterm::kF5);
    ASSERT_TRUE(p.wait_until(
        [&] { return p.row_cp437(5).find("PCTNC terminal") != std::string::npos; }, kPatience))
        << p.row_text(1) << "\n"
        << p.row_text(2) << "\n"
        << p.row_text(5);
    EXPECT_EQ(p.row_cp437(1).substr(0, 78), std::string(78, '\xC4'));
    EXPECT_EQ(p.cells_cp437(2, 1, 25), "   VELO-TAR v2.2  (Final)");
    EXPECT_EQ(p.cells_cp437(2, 38, 50), "TERMINAL MODE");
    EXPECT_EQ(p.row_cp437(3).substr(0, 78), std::string(78, '\xC4'));
    EXPECT_EQ(p.cells_cp437(19, 30, 48), std::string(19, ' ')) << "the notice was wiped away";
    write_file("release", "");
    ASSERT_TRUE(station.wait_for_menu());
    station.quit();
    EXPECT_NE(read_file("drivers.log").find("pctnc COM:1 IRQ:4 BAUD:38400 Term\n"),
              std::string::npos);
}

// A process that still runs (a zombie has ended).
bool alive(pid_t pid) {
    if (kill(pid, 0) != 0) return false;
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || stat.substr(close + 2, 1) != "Z";
}

// The number a script wrote to the file with echo: the file is there as soon
// as the shell opens it, the number only once its line is whole.
pid_t pid_in(const std::string& name) {
    std::string line;
    wait_for([&] {
        line = read_file(name);
        return !line.empty() && line.back() == '\n';
    });
    return static_cast<pid_t>(std::stol(line));
}

// Waits for every one of pids to end.
void wait_until_ended(std::initializer_list<pid_t> pids) {
    wait_for([&] { return std::none_of(pids.begin(), pids.end(), alive); });
}

TEST(DriversOnATerminal, AHangUpWhileACommandRunsEndsItButNotWhatItLeftResident) {
    Station station;
    write_file("velotar.cfg", config_with(kNoWaiting, {{cfg::led_delay, "1"},
                                                       {cfg::scroll_delay, "20"},
                                                       {cfg::external_program, "holdon"}}));
    // The interpreter's process group: a resident driver that ignores the
    // hang-up, and a program in the foreground that does not. The driver
    // says when it ignores the hang-up, and only then is the foreground
    // announced: a hang-up before that would end the driver too.
    write_script("bin/holdon", "cut -d' ' -f5 /proc/$$/stat > group\n"
                               "(trap '' HUP; : > ignoring; exec sleep 600) &\n"
                               "echo $! > resident\n"
                               "while [ ! -e ignoring ]; do sleep 0.01; done\n"
                               "echo $$ > foreground\n"
                               "exec sleep 600\n");
    ASSERT_NO_FATAL_FAILURE(station.start_without_comspec(true));
    PtyHarness& p = *station.program;
    p.send(xterm::kF3);
    ASSERT_TRUE(station.wait_for_file("foreground"));
    const pid_t interpreter = pid_in("group");
    const pid_t foreground = pid_in("foreground");
    const pid_t resident = pid_in("resident");
    ASSERT_TRUE(alive(foreground));

    p.hang_up();
    const auto status = p.wait_exit(kPatience);
    EXPECT_TRUE(status) << "still running after the hang-up";
    EXPECT_EQ(read_file("ended"), "1\n");
    wait_until_ended({foreground, interpreter});
    EXPECT_FALSE(alive(foreground));
    EXPECT_FALSE(alive(interpreter));
    EXPECT_TRUE(alive(resident));
    kill(resident, SIGKILL);
    kill(foreground, SIGKILL);
}

TEST(DriversOnATerminal, AHangUpReachesTheCommandsWholeProcessGroup) {
    Station station;
    write_file("velotar.cfg", config_with(kNoWaiting, {{cfg::led_delay, "1"},
                                                       {cfg::scroll_delay, "20"},
                                                       {cfg::external_program, "jobs"}}));
    // A program of the command's own group in the background, and in front a
    // job in a group of its own that holds the terminal: the terminal's
    // hang-up reaches only that job and the session's leader, the program's
    // hang-up the command's whole group.
    write_script("bin/jobs", "sleep 600 &\n"
                             "echo $! > background\n"
                             "set -m\n"
                             "sh -c 'echo $$ > foreground; exec sleep 600'\n");
    ASSERT_NO_FATAL_FAILURE(station.start_without_comspec(true));
    PtyHarness& p = *station.program;
    p.send(xterm::kF3);
    ASSERT_TRUE(station.wait_for_file("foreground"));
    const pid_t background = pid_in("background");
    const pid_t foreground = pid_in("foreground");
    ASSERT_TRUE(alive(background));

    p.hang_up();
    EXPECT_TRUE(p.wait_exit(kPatience));
    wait_until_ended({background, foreground});
    EXPECT_FALSE(alive(background));
    EXPECT_FALSE(alive(foreground));
    kill(background, SIGKILL);
    kill(foreground, SIGKILL);
}

TEST(DriversOnATerminal, ASilentCommandLeavesTheProgramAsleepAlsoAfterAResize) {
    Station station;
    write_file("velotar.cfg", config_with(kNoWaiting, {{cfg::led_delay, "1"},
                                                       {cfg::scroll_delay, "20"},
                                                       {cfg::external_program, "quiet"}}));
    write_script("bin/quiet", "echo $$ > running\nexec sleep 600\n");
    ASSERT_NO_FATAL_FAILURE(station.start_without_comspec());
    PtyHarness& p = *station.program;
    p.send(xterm::kF3);
    ASSERT_TRUE(station.wait_for_file("running"));
    ASSERT_TRUE(p.settle()) << "the program keeps waking under a silent command";
    // A resize while the command runs is answered with a repaint, then the
    // program sleeps again, with no time limit, until something happens.
    const std::size_t mark = p.mark();
    p.resize(25, 100);
    ASSERT_TRUE(p.wait_until([&] { return p.mark() > mark; }, kPatience));
    ASSERT_TRUE(p.settle()) << "the program keeps waking after the repaint";
    kill(pid_in("running"), SIGTERM);
    ASSERT_TRUE(station.wait_for_menu());
    station.quit();
}

TEST(DriversOnATerminal, OutputsThatOnceCrashedOrHungTheProgramReturnToTheMenu) {
    Station station;
    write_file("velotar.cfg", config_with(kNoWaiting, {{cfg::led_delay, "1"},
                                                       {cfg::scroll_delay, "20"},
                                                       {cfg::external_program, "show"}}));
    // The command stays until the test has seen its screen: output and the
    // menu's return read together would show only the menu.
    write_script("bin/show", "cat out.bin\n"
                             ": > shown\n"
                             "i=0\n"
                             "while [ ! -e release ] && [ $i -lt 2400 ]; do\n"
                             "    sleep 0.05; i=$((i + 1))\n"
                             "done\n"
                             "rm -f shown release\n");
    ASSERT_NO_FATAL_FAILURE(station.start_without_comspec());
    PtyHarness& p = *station.program;
    const std::filesystem::path data =
        std::filesystem::path(VELOTAR_TEST_DATA) / "commands" / "output-regressions";
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::filesystem::copy_file(entry.path(), "out.bin",
                                   std::filesystem::copy_options::overwrite_existing);
        p.send(xterm::kF3);
        ASSERT_TRUE(station.wait_for_file("shown"));
        ASSERT_TRUE(p.wait_until([&] { return !station.menu_shown(); }, kPatience));
        write_file("release", "");
        ASSERT_TRUE(station.wait_for_menu());
    }
    station.quit();
}

// Every key the program can take from the terminal, typed on the program's
// own terminal (its line discipline in the program's modes), and the bytes
// the command under F3 then reads from its terminal: xterm's forms, as the
// command's TERM says.
struct TypedKey {
    const char* name;
    std::string typed;    // what the operator's terminal sends
    std::string received; // what the command reads
};

const TypedKey kTypedKeys[] = {
    {"a letter", "a", "a"},
    {"a capital", "Z", "Z"},
    {"a digit", "7", "7"},
    {"a blank", " ", " "},
    {"e acute", "\xc3\xa9", "\xc3\xa9"},
    {"sharp s", "\xc3\x9f", "\xc3\x9f"},
    {"Enter", "\r", "\r"},
    {"Ctrl+J", "\n", "\n"},
    {"Tab", "\t", "\t"},
    {"Backspace", "\x7f", "\x7f"},
    {"Ctrl+H", "\b", "\x7f"},
    {"Escape", "\x1b", "\x1b"},
    {"Ctrl+C", "\x03", "\x03"},
    {"Ctrl+Q", "\x11", "\x11"},
    {"Ctrl+S", "\x13", "\x13"},
    {"Ctrl+V", "\x16", "\x16"},
    {"Ctrl+Backslash", "\x1c", "\x1c"},
    {"Ctrl+Space", std::string(1, '\0'), std::string(1, '\0')},
    {"F1", "\x1bOP", "\x1bOP"},
    {"F2", "\x1bOQ", "\x1bOQ"},
    {"F3", "\x1bOR", "\x1bOR"},
    {"F4", "\x1bOS", "\x1bOS"},
    {"F5", "\x1b[15~", "\x1b[15~"},
    {"F6", "\x1b[17~", "\x1b[17~"},
    {"F7", "\x1b[18~", "\x1b[18~"},
    {"F8", "\x1b[19~", "\x1b[19~"},
    {"F9", "\x1b[20~", "\x1b[20~"},
    {"F10", "\x1b[21~", "\x1b[21~"},
    {"F11", "\x1b[23~", "\x1b[23~"},
    {"F12", "\x1b[24~", "\x1b[24~"},
    {"Shift+F1", "\x1b[1;2P", "\x1b[1;2P"},
    {"Shift+F4", "\x1b[1;2S", "\x1b[1;2S"},
    {"Shift+F5", "\x1b[15;2~", "\x1b[15;2~"},
    {"Shift+F10", "\x1b[21;2~", "\x1b[21;2~"},
    {"Shift+F11", "\x1b[23;2~", "\x1b[23;2~"},
    {"Shift+F12", "\x1b[24;2~", "\x1b[24;2~"},
    {"Ctrl+F1", "\x1b[1;5P", "\x1b[1;5P"},
    {"Ctrl+F2", "\x1b[1;5Q", "\x1b[1;5Q"},
    {"Ctrl+F6", "\x1b[17;5~", "\x1b[17;5~"},
    {"Ctrl+F10", "\x1b[21;5~", "\x1b[21;5~"},
    {"Ctrl+F11", "\x1b[23;5~", "\x1b[23;5~"},
    {"Ctrl+F12", "\x1b[24;5~", "\x1b[24;5~"},
    {"Alt+F1", "\x1b[1;3P", "\x1b[1;3P"},
    {"Alt+F3", "\x1b[1;3R", "\x1b[1;3R"},
    {"Alt+F7", "\x1b[18;3~", "\x1b[18;3~"},
    {"Alt+F10", "\x1b[21;3~", "\x1b[21;3~"},
    {"Alt+F11", "\x1b[23;3~", "\x1b[23;3~"},
    {"Alt+F12", "\x1b[24;3~", "\x1b[24;3~"},
    {"Up", "\x1b[A", "\x1b[A"},
    {"Down", "\x1b[B", "\x1b[B"},
    {"Right", "\x1b[C", "\x1b[C"},
    {"Left", "\x1b[D", "\x1b[D"},
    {"Home", "\x1b[H", "\x1b[H"},
    {"End", "\x1b[F", "\x1b[F"},
    {"Page Up", "\x1b[5~", "\x1b[5~"},
    {"Page Down", "\x1b[6~", "\x1b[6~"},
    {"Insert", "\x1b[2~", "\x1b[2~"},
    {"Delete", "\x1b[3~", "\x1b[3~"},
    // The PC has no Shift with these keys: they come as the plain key.
    {"Shift+Up", "\x1b[1;2A", "\x1b[A"},
    {"Shift+End", "\x1b[1;2F", "\x1b[F"},
    {"Ctrl+Up", "\x1b[1;5A", "\x1b[1;5A"},
    {"Ctrl+Down", "\x1b[1;5B", "\x1b[1;5B"},
    {"Ctrl+Right", "\x1b[1;5C", "\x1b[1;5C"},
    {"Ctrl+Left", "\x1b[1;5D", "\x1b[1;5D"},
    {"Ctrl+Home", "\x1b[1;5H", "\x1b[1;5H"},
    {"Ctrl+End", "\x1b[1;5F", "\x1b[1;5F"},
    {"Ctrl+Page Up", "\x1b[5;5~", "\x1b[5;5~"},
    {"Ctrl+Page Down", "\x1b[6;5~", "\x1b[6;5~"},
    {"Ctrl+Insert", "\x1b[2;5~", "\x1b[2;5~"},
    {"Ctrl+Delete", "\x1b[3;5~", "\x1b[3;5~"},
    {"Alt+Up", "\x1b[1;3A", "\x1b[1;3A"},
    {"Alt+Down", "\x1b[1;3B", "\x1b[1;3B"},
    {"Alt+Right", "\x1b[1;3C", "\x1b[1;3C"},
    {"Alt+Left", "\x1b[1;3D", "\x1b[1;3D"},
    {"Alt+Home", "\x1b[1;3H", "\x1b[1;3H"},
    {"Alt+End", "\x1b[1;3F", "\x1b[1;3F"},
    {"Alt+Page Up", "\x1b[5;3~", "\x1b[5;3~"},
    {"Alt+Page Down", "\x1b[6;3~", "\x1b[6;3~"},
    {"Alt+Insert", "\x1b[2;3~", "\x1b[2;3~"},
    {"Alt+Delete", "\x1b[3;3~", "\x1b[3;3~"},
    {"Shift+Tab", "\x1b[Z", "\x1b[Z"},
    {"Alt+Tab", "\x1b\t", "\x1b\t"},
    // Ctrl+Tab is a Tab, as an xterm sends it.
    {"Ctrl+Shift+Tab", "\x1b[1;5Z", "\t"},
    {"Alt+Enter", "\x1b\r", "\x1b\r"},
    {"Alt+Backspace", "\x1b\x7f", "\x1b\x7f"},
    // \033 is Escape too, where \x1b would take the digit or letter after it.
    {"Alt+Q", "\x1bq", "\x1bq"},
    {"Alt+P", "\x1bp", "\x1bp"},
    {"Alt+A", "\033a", "\033a"},
    {"Alt+L", "\x1bl", "\x1bl"},
    {"Alt+Z", "\x1bz", "\x1bz"},
    {"Alt+M", "\x1bm", "\x1bm"},
    {"Alt+Shift+X: the PC's Alt has no case", "\x1bX", "\x1bx"},
    {"Alt+1", "\0331", "\0331"},
    {"Alt+0", "\0330", "\0330"},
    {"Alt+-", "\x1b-", "\x1b-"},
    {"Alt+=", "\x1b=", "\x1b="},
    {"Alt+Shift+8", "\x1b*", "\0338"},
    {"Alt+]", "\x1b]", "\x1b]"},
    {"Alt+;", "\x1b;", "\x1b;"},
    {"Alt+'", "\x1b'", "\x1b'"},
    {"Alt+`", "\x1b`", "\x1b`"},
    {"Alt+Backslash", "\x1b\\", "\x1b\\"},
    {"Alt+,", "\x1b,", "\x1b,"},
    {"Alt+.", "\x1b.", "\x1b."},
    {"Alt+/", "\x1b/", "\x1b/"},
    // The application keypad's keys are the characters on them.
    {"keypad 0", "\x1bOp", "0"},
    {"keypad 1", "\x1bOq", "1"},
    {"keypad 2", "\x1bOr", "2"},
    {"keypad 3", "\x1bOs", "3"},
    {"keypad 4", "\x1bOt", "4"},
    {"keypad 5", "\x1bOu", "5"},
    {"keypad 6", "\x1bOv", "6"},
    {"keypad 7", "\x1bOw", "7"},
    {"keypad 8", "\x1bOx", "8"},
    {"keypad 9", "\x1bOy", "9"},
    {"keypad Enter", "\x1bOM", "\r"},
    {"keypad *", "\x1bOj", "*"},
    {"keypad +", "\x1bOk", "+"},
    {"keypad ,", "\x1bOl", ","},
    {"keypad -", "\x1bOm", "-"},
    {"keypad .", "\x1bOn", "."},
    {"keypad /", "\x1bOo", "/"},
    {"keypad =", "\x1bOX", "="},
    // Other terminals' forms of the same keys.
    {"F1 from the Linux console", "\x1b[[A", "\x1bOP"},
    {"F5 from the Linux console", "\x1b[[E", "\x1b[15~"},
    {"F1 from a VT220", "\x1b[11~", "\x1bOP"},
    {"Home from a VT220", "\x1b[1~", "\x1b[H"},
    {"F2 from a VT220", "\x1b[12~", "\x1bOQ"},
    {"F3 from a VT220", "\x1b[13~", "\x1bOR"},
    {"F4 from a VT220", "\x1b[14~", "\x1bOS"},
    {"End from a VT220", "\x1b[4~", "\x1b[F"},
    {"Shift+F4 from rxvt", "\x1b[26~", "\x1b[1;2S"},
    {"Shift+F10 from rxvt", "\x1b[34~", "\x1b[21;2~"},
    {"Shift+F11 from rxvt", "\x1b[23$", "\x1b[23;2~"},
    {"Ctrl+Shift+F1 from rxvt: Ctrl wins", "\x1b[11@", "\x1b[1;5P"},
    {"Home from rxvt", "\x1b[7~", "\x1b[H"},
    {"End from rxvt", "\x1b[8~", "\x1b[F"},
    {"Shift+Up from rxvt", "\x1b[a", "\x1b[A"},
    {"Ctrl+Up from rxvt", "\x1bOa", "\x1b[1;5A"},
    {"F2 from the Linux console", "\x1b[[B", "\x1bOQ"},
    {"Alt+F1 with Meta", "\x1b[1;9P", "\x1b[1;3P"},
    {"Ctrl+Alt+F5: Alt wins", "\x1b[15;7~", "\x1b[15;3~"},
    {"Home from the keypad", "\x1bOH", "\x1b[H"},
    {"Up from the cursor keys in application mode", "\x1bOA", "\x1b[A"},
    {"Shift+F3 from rxvt", "\x1b[25~", "\x1b[1;2R"},
    {"Ctrl+F1 from rxvt", "\x1b[11^", "\x1b[1;5P"},
    {"Ctrl+Left from rxvt", "\x1bOd", "\x1b[1;5D"},
};

TEST(DriversOnATerminal, EveryKeyReachesTheCommandUnderF3AsItsTerminalSendsIt) {
    Station station;
    write_file("velotar.cfg", config_with(kNoWaiting, {{cfg::led_delay, "1"},
                                                       {cfg::scroll_delay, "20"},
                                                       {cfg::external_program, "keys"}}));
    // Ctrl+A, which no key in the table sends, stands between the keys.
    const char kBetween = '\x01';
    std::string typed;
    std::size_t expected_bytes = 0;
    for (const TypedKey& key : kTypedKeys) {
        typed += key.typed + kBetween;
        expected_bytes += key.received.size() + 1;
    }
    // The reader takes its terminal's raw mode before any key is typed.
    write_script("bin/keys",
                 "stty raw -echo\ntouch ready\ntimeout --foreground 120 dd bs=1 count=" +
                     std::to_string(expected_bytes) + " of=got.bin 2>/dev/null\n");
    ASSERT_NO_FATAL_FAILURE(station.start_without_comspec());
    PtyHarness& p = *station.program;
    p.send(xterm::kF3);
    ASSERT_TRUE(station.wait_for_file("ready"));

    p.send(typed);

    // A key lost on the way leaves the reader waiting until its time is up.
    ASSERT_TRUE(p.wait_until([&] { return station.menu_shown(); }, 120s + kPatience));
    const std::string got = read_file("got.bin");
    std::size_t at = 0;
    for (const TypedKey& key : kTypedKeys) {
        const std::size_t from = std::min(at, got.size());
        const std::size_t end = std::min(got.find(kBetween, from), got.size());
        EXPECT_EQ(got.substr(from, end - from), key.received) << key.name;
        at = end + 1;
    }
    EXPECT_EQ(got.size(), expected_bytes);
    station.quit();
}

// Whatever the locale, what the operator types reaches the command under F3
// as the terminal sent it, however the program itself reads it.
TEST(DriversOnATerminal, TypedCharactersReachTheCommandAsTypedInEveryLocale) {
    const std::string utf8_typed = "a\xc3\xa9"
                                   "b\xe2\x82\xac\xc3\x9f\x1bOP";
    const std::string latin1_typed = "a\xe9"
                                     "b\xa4\xdf\x1bOP";
    const struct {
        const char* name;
        const char* lang;
        bool utf8_terminal;
        std::string typed;
    } cases[] = {
        {"no locale", "", true, utf8_typed},
        {"POSIX", "POSIX", true, utf8_typed},
        {"a UTF-8 locale that is not installed", "en_US.UTF-8", true, utf8_typed},
        {"C on a terminal without UTF-8", "C", false, latin1_typed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Station station;
        station.utf8_terminal = c.utf8_terminal;
        station.answers = true;
        write_file("velotar.cfg", config_with(kNoWaiting, {{cfg::led_delay, "1"},
                                                           {cfg::scroll_delay, "20"},
                                                           {cfg::external_program, "keys"}}));
        write_script("bin/keys", "stty raw -echo\ntouch ready\ntimeout --foreground 20 dd bs=1 "
                                 "count=" +
                                     std::to_string(c.typed.size()) + " of=got.bin 2>/dev/null\n");
        const char* path = std::getenv("PATH");
        ASSERT_NO_FATAL_FAILURE(
            station.start({{"COMSPEC", ""},
                           {"PATH", station.dir.path() + "/bin:" + (path ? path : "/usr/bin:/bin")},
                           {"LC_ALL", ""},
                           {"LC_CTYPE", ""},
                           {"LANG", c.lang}}));
        PtyHarness& p = *station.program;
        p.send(xterm::kF3);
        ASSERT_TRUE(station.wait_for_file("ready"));
        p.send(c.typed);
        ASSERT_TRUE(p.wait_until([&] { return station.menu_shown(); }, 30s));
        EXPECT_EQ(read_file("got.bin"), c.typed);
        station.quit();
    }
}

} // namespace
} // namespace vt::testing
