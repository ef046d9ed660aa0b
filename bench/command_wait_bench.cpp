// The program while a command runs that prints nothing, as a station's
// drivers may for days: its wake-ups a second, CPU and bytes written over a
// window, measured on the program's own process only (the command's are its
// own business). F3 runs the external program of velotar.cfg, here a script
// that records its process and sleeps; the window starts once it runs.
//
// Goal: 0 wake-ups a second and no bytes. Every run must succeed: a program
// that does not start, does not run the command or does not come back to the
// menu afterwards ends the benchmark with a message and exit code 1.
//
//   command_wait_bench [--program PATH] [--runs N] [--seconds S]

#include "bench/support/bench_command.h"
#include "bench/support/program_process.h"
#include "bench/support/velotar_cfg.h"
#include "console/testing/pty_harness.h"
#include "console/testing/temp_dir.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vt::testing::PtyHarness;
using vt::testing::PtyOptions;
using vt::testing::ScratchDir;
using namespace vt::bench;

using Settings = WindowSettings;

PtyOptions options(const Settings& s, const std::string& dir) {
    PtyOptions o;
    o.path = s.program;
    o.working_dir = dir;
    const char* path = std::getenv("PATH");
    o.env = {{"TERM", "xterm-256color"},
             {"LANG", "C.UTF-8"},
             {"LC_ALL", ""},
             {"COMSPEC", ""},
             {"PATH", dir + "/bin:" + (path ? path : "/usr/bin:/bin")}};
    return o;
}

// A directory with the program's own velotar.cfg, automatic start off,
// effects quick, and the external program a silent sleeper.
void prepare(const Settings& s, const std::string& dir) {
    PtyHarness first(options(s, dir));
    if (!first.wait_exit(10s))
        throw BenchFailure("the first start, which writes velotar.cfg, did not end");
    const std::string cfg = dir + "/velotar.cfg";
    replace_line(cfg, kAutostartLine, "0");
    replace_line(cfg, kLedDelayLine, "1");
    replace_line(cfg, kScrollDelayLine, "1");
    replace_line(cfg, kExternalProgramLine, "quiet");
    std::filesystem::create_directory(dir + "/bin");
    const std::string script = dir + "/bin/quiet";
    std::ofstream(script) << "#!/bin/sh\necho $$ > running\nexec sleep 3600\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

struct Figures {
    double wakeups_per_s = 0;
    double cpu_percent = 0;
    double bytes = 0;
};

Figures measure(const Settings& s, const std::string& dir) {
    std::filesystem::remove(dir + "/running");
    PtyHarness h(options(s, dir));
    const auto menu = [&] { return h.row_cp437(23).find("F5Start TNC") != std::string::npos; };
    if (!h.wait_until(menu, 10s)) throw BenchFailure("the main menu did not appear");
    h.send("\x1bOR"); // F3
    const std::string running = dir + "/running";
    if (!h.wait_until(
            [&] {
                return std::filesystem::exists(running) && !vt::testing::read_file(running).empty();
            },
            10s))
        throw BenchFailure("the external program did not start");
    if (!h.settle()) throw BenchFailure("the program did not come to rest under the command");

    const auto t0 = std::chrono::steady_clock::now();
    const Cpu before = read_cpu(h.pid());
    const std::size_t mark = h.mark();
    std::this_thread::sleep_for(std::chrono::duration<double>(s.seconds));
    h.pump();
    const Cpu after = read_cpu(h.pid());
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    Figures f;
    f.wakeups_per_s = (after.slices - before.slices) / elapsed;
    f.cpu_percent = (after.ns - before.ns) / 1e9 / elapsed * 100;
    f.bytes = static_cast<double>(h.mark() - mark);

    kill(static_cast<pid_t>(std::stol(vt::testing::read_file(running))), SIGTERM);
    if (!h.wait_until(menu, 10s))
        throw BenchFailure("the menu did not come back after the command");
    h.send("\x1b[21~"); // F10
    if (!h.wait_exit(10s)) throw BenchFailure("the program did not end on F10");
    return f;
}

int run(const Settings& s) {
    const ScratchDir made("velotar-command-wait-");
    const std::string& dir = made.path();
    prepare(s, dir);
    std::vector<double> wakeups, cpu, bytes;
    for (int i = 0; i < s.runs; ++i) {
        const Figures f = measure(s, dir);
        wakeups.push_back(f.wakeups_per_s);
        cpu.push_back(f.cpu_percent);
        bytes.push_back(f.bytes);
    }
    std::printf("velotar while a silent command runs (F3, %d runs of %.1f s, medians)\n", s.runs,
                s.seconds);
    std::printf("  wake-ups a second   %8.2f   (goal 0)\n", median(wakeups));
    std::printf("  CPU, %% of a core    %8.3f\n", median(cpu));
    std::printf("  bytes written       %8.0f   (goal 0)\n", median(bytes));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (!read_window_settings("command_wait_bench", argc, argv, settings)) return 2;
    return run_or_report_failure("command_wait_bench", [&] { return run(settings); });
}
