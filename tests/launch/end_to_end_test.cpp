// The real program on a pseudo-terminal: F5, Shift+F5 and F3 hand their
// batch files to the command interpreter named by COMSPEC, or, without one, to
// the interpreter installed beside the program, which runs the drivers.

#include "console/testing/pty_harness.h"
#include "settings/parameter_file.h"
#include "tests/support/crlf.h"
#include "tests/support/keys.h"
#include "tests/support/process_time.h"
#include "tests/support/program_run.h"
#include "tests/support/settings_files.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace vt::testing {
namespace {

using namespace std::chrono_literals;

const std::string kProgram = VELOTAR_BINARY_DIR "/velotar";
constexpr auto kPatience = 10s;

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
    while [ ! -e release ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i + 1)); done
fi
)";

// Stands in for a driver: records how it was called.
std::string driver(const std::string& name, const std::string& extra = "") {
    return "printf '%s\\n' \"" + name + " $*\" >> drivers.log\n" + extra;
}

struct Station {
    TempDir dir;
    std::unique_ptr<PtyHarness> program;

    explicit Station(const DriverSettings& settings = default_settings()) {
        // Short pauses keep the effects quick; no autostart.
        write_file("velotar.cfg", config_with(kNoWaiting, {{41, "1"}, {43, "20"}}));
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

TEST(DriversOnATerminal, VerboseStartShellAndGreetingsOnTheRealInterpreter) {
    Station station;
    write_file("velotar.cfg",
               config_with(kNoWaiting, {{41, "1"}, {43, "20"}, {47, "extprog --flag  x"}}));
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
    write_file("velotar.cfg", config_with(kNoWaiting, {{39, "1"}, {41, "1"}, {43, "20"}}));
    write_script("bin/tfpcx", driver("tfpcx"));
    // The restart after this start must not start them again.
    write_script("bin/pctnc", driver("pctnc", "cp velotar.cfg.quiet velotar.cfg\n"));
    write_file("velotar.cfg.quiet", config_with(kNoWaiting, {{41, "1"}, {43, "20"}}));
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

TEST(DriversOnATerminal, TerminalModeShowsTheBannerAbovePctnc) {
    DriverSettings settings = default_settings();
    settings.terminal_mode = "YES";
    Station station(settings);
    write_script("bin/tfpcx", driver("tfpcx"));
    write_script("bin/pctnc", driver("pctnc", "echo 'PCTNC terminal'\n"
                                              "i=0\n"
                                              "while [ ! -e release ] && [ $i -lt 400 ]; do\n"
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

pid_t pid_in(const std::string& name) {
    return static_cast<pid_t>(std::stol(read_file(name)));
}

TEST(DriversOnATerminal, AHangUpWhileACommandRunsEndsItButNotWhatItLeftResident) {
    Station station;
    write_file("velotar.cfg", config_with(kNoWaiting, {{41, "1"}, {43, "20"}, {47, "holdon"}}));
    // The interpreter's process group: a resident driver that ignores the
    // hang-up, and a program in the foreground that does not.
    write_script("bin/holdon", "cut -d' ' -f5 /proc/$$/stat > group\n"
                               "(trap '' HUP; exec sleep 30) &\n"
                               "echo $! > resident\n"
                               "echo $$ > foreground\n"
                               "exec sleep 30\n");
    ASSERT_NO_FATAL_FAILURE(station.start_without_comspec(true));
    PtyHarness& p = *station.program;
    p.send(xterm::kF3);
    ASSERT_TRUE(station.wait_for_file("foreground"));
    const pid_t interpreter = pid_in("group");
    const pid_t foreground = pid_in("foreground");
    const pid_t resident = pid_in("resident");
    ASSERT_TRUE(alive(foreground));

    p.hang_up();
    const auto status = p.wait_exit(1s);
    EXPECT_TRUE(status) << "still running a second after the hang-up";
    EXPECT_EQ(read_file("ended"), "0\n");
    const auto deadline = std::chrono::steady_clock::now() + 1s;
    while ((alive(foreground) || alive(interpreter)) && std::chrono::steady_clock::now() < deadline)
        usleep(10000);
    EXPECT_FALSE(alive(foreground));
    EXPECT_FALSE(alive(interpreter));
    EXPECT_TRUE(alive(resident));
    kill(resident, SIGKILL);
}

TEST(DriversOnATerminal, ASilentCommandLeavesTheProgramAsleepAlsoAfterAResize) {
    Station station;
    write_file("velotar.cfg", config_with(kNoWaiting, {{41, "1"}, {43, "20"}, {47, "quiet"}}));
    write_script("bin/quiet", "echo $$ > running\nexec sleep 30\n");
    ASSERT_NO_FATAL_FAILURE(station.start_without_comspec());
    PtyHarness& p = *station.program;
    p.send(xterm::kF3);
    ASSERT_TRUE(station.wait_for_file("running"));
    p.settle();
    // A resize while the command runs is answered with a repaint, then the
    // program sleeps again until something happens.
    const std::size_t mark = p.mark();
    p.resize(25, 100);
    ASSERT_TRUE(p.wait_until([&] { return p.mark() > mark; }, kPatience));
    p.settle();
    const auto before = cpu_time(p.pid());
    p.wait_until([] { return false; }, 1s);
    EXPECT_LT((cpu_time(p.pid()) - before).count(), 100);
    kill(pid_in("running"), SIGTERM);
    ASSERT_TRUE(station.wait_for_menu());
    station.quit();
}

TEST(DriversOnATerminal, OutputsThatOnceCrashedOrHungTheProgramReturnToTheMenu) {
    Station station;
    write_file("velotar.cfg", config_with(kNoWaiting, {{41, "1"}, {43, "20"}, {47, "show"}}));
    write_script("bin/show", "cat out.bin\n");
    ASSERT_NO_FATAL_FAILURE(station.start_without_comspec());
    PtyHarness& p = *station.program;
    const std::filesystem::path data =
        std::filesystem::path(VELOTAR_TEST_DATA) / "commands" / "output-regressions";
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::filesystem::copy_file(entry.path(), "out.bin",
                                   std::filesystem::copy_options::overwrite_existing);
        p.send(xterm::kF3);
        ASSERT_TRUE(p.wait_until([&] { return !station.menu_shown(); }, kPatience));
        ASSERT_TRUE(station.wait_for_menu());
    }
    station.quit();
}

} // namespace
} // namespace vt::testing
