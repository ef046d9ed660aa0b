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

#include "console/testing/pty_harness.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vt::testing::PtyHarness;
using vt::testing::PtyOptions;

struct BenchFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Settings {
    std::string program;
    int runs = 3;
    double seconds = 5;
};

// CPU nanoseconds and times scheduled in, over the process's threads.
struct Cpu {
    double ns = 0;
    double slices = 0;
};

Cpu read_cpu(pid_t pid) {
    Cpu cpu;
    std::error_code ec;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream in(task.path() / "schedstat");
        double run = 0, wait = 0, slices = 0;
        if (in >> run >> wait >> slices) {
            cpu.ns += run;
            cpu.slices += slices;
        }
    }
    return cpu;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces line n (from 1) of a CR LF file.
void set_line(const std::string& path, int n, const std::string& value) {
    std::string text = read_text(path);
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) {
        start = text.find("\r\n", start);
        if (start == std::string::npos) throw BenchFailure(path + " has fewer lines than expected");
        start += 2;
    }
    const std::size_t end = text.find("\r\n", start);
    text.replace(start, end - start, value);
    std::ofstream(path, std::ios::binary) << text;
}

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
    set_line(cfg, 39, "0");
    set_line(cfg, 41, "1");
    set_line(cfg, 43, "1");
    set_line(cfg, 47, "quiet");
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
            [&] { return std::filesystem::exists(running) && !read_text(running).empty(); }, 10s))
        throw BenchFailure("the external program did not start");
    h.settle(300ms, 5s);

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

    kill(static_cast<pid_t>(std::stol(read_text(running))), SIGTERM);
    if (!h.wait_until(menu, 10s))
        throw BenchFailure("the menu did not come back after the command");
    h.send("\x1b[21~"); // F10
    if (!h.wait_exit(10s)) throw BenchFailure("the program did not end on F10");
    return f;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int run(const Settings& s) {
    char pattern[] = "/tmp/velotar-command-wait-XXXXXX";
    if (!mkdtemp(pattern)) throw BenchFailure("cannot make a temporary directory");
    const std::string dir = pattern;
    prepare(s, dir);
    std::vector<double> wakeups, cpu, bytes;
    for (int i = 0; i < s.runs; ++i) {
        const Figures f = measure(s, dir);
        wakeups.push_back(f.wakeups_per_s);
        cpu.push_back(f.cpu_percent);
        bytes.push_back(f.bytes);
    }
    std::filesystem::remove_all(dir);
    std::printf("velotar while a silent command runs (F3, %d runs of %.1f s, medians)\n", s.runs,
                s.seconds);
    std::printf("  wake-ups a second   %8.2f   (goal 0)\n", median(wakeups));
    std::printf("  CPU, %% of a core    %8.3f\n", median(cpu));
    std::printf("  bytes written       %8.0f   (goal 0)\n", median(bytes));
    return 0;
}

std::string default_program() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path().parent_path() / "velotar").string();
}

} // namespace

int main(int argc, char** argv) {
    Settings settings;
    settings.program = default_program();
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "command_wait_bench: %s wants a value\n", flag.c_str());
            return 2;
        }
        const char* value = argv[++i];
        if (flag == "--program")
            settings.program = value;
        else if (flag == "--runs")
            settings.runs = std::atoi(value);
        else if (flag == "--seconds")
            settings.seconds = std::atof(value);
        else {
            std::fprintf(stderr, "command_wait_bench: unknown option %s\n", flag.c_str());
            return 2;
        }
    }
    if (settings.runs < 1 || !(settings.seconds > 0)) {
        std::fprintf(stderr, "command_wait_bench: --runs and --seconds must be positive\n");
        return 2;
    }
    try {
        return run(settings);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "command_wait_bench: FAILED: %s\n", failure.what());
        return 1;
    }
}
