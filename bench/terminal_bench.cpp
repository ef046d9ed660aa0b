// The program as a user meets it on a terminal, measured side by side with
// `dialog --menu` in one interleaved run (program, dialog, program, ...), so
// that the ratios hold on a shared machine whose absolute times drift.
//
// Per run: time to the first byte and to the settled first paint and its
// bytes; bytes, CPU and wake-ups over an idle window; the latency from a key
// (Right and Left in the parameter editor; Down and Up in dialog's menu) to
// the end of the screen update it causes, and the CPU per key; peak RSS.
//
//   terminal_bench [--program PATH] [--runs N] [--idle-seconds S] [--keys K]

#include "console/testing/pty_harness.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using vt::testing::PtyHarness;
using vt::testing::PtyOptions;

double ms_since(Clock::time_point t0, Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t - t0).count();
}

// CPU time and times scheduled in, summed over the process's threads.
struct Cpu {
    double ns = 0;
    double slices = 0;
};

Cpu read_cpu(pid_t pid) {
    Cpu cpu;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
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

long peak_rss_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

struct Subject {
    std::string name;
    PtyOptions options;
    // Brings the program to where the keys are measured.
    std::string prepare;
    std::vector<std::string> keys;
    std::string quit;
};

struct Figures {
    double first_byte_ms = 0;
    double settled_ms = 0;
    double paint_bytes = 0;
    double idle_bytes = 0;
    double idle_cpu_percent = 0;
    double idle_wakeups_per_s = 0;
    double key_latency_ms = 0; // median over the run's keys
    double key_cpu_ms = 0;     // per key
    double peak_rss_kb = 0;
};

struct Settings {
    std::string program;
    int runs = 5;
    double idle_seconds = 3;
    int keys = 20;
};

// Pumps output until quiet has passed without a byte; returns the time of the
// last byte (or start when none came).
Clock::time_point until_quiet(PtyHarness& h, std::chrono::milliseconds quiet,
                              Clock::time_point start, std::chrono::seconds limit = 10s) {
    Clock::time_point last = start;
    const auto deadline = start + limit;
    while (Clock::now() < deadline) {
        if (!h.pump(quiet)) break;
        last = Clock::now();
    }
    return last;
}

// Cursor keys as the terminal would send them: in the SS3 form once the
// program has switched the cursor keys to application mode.
std::string as_terminal_sends(const PtyHarness& h, const std::string& key) {
    const std::string& out = h.output();
    const auto on = out.rfind("\x1b[?1h");
    const auto off = out.rfind("\x1b[?1l");
    const bool application = on != std::string::npos && (off == std::string::npos || off < on);
    if (application && key.size() == 3 && key.rfind("\x1b[", 0) == 0 && key[2] >= 'A' &&
        key[2] <= 'D')
        return std::string("\x1bO") + key[2];
    return key;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::optional<Figures> measure(const Subject& s, const Settings& settings) {
    Figures f;
    const auto t0 = Clock::now();
    PtyHarness h(s.options);
    if (!h.wait_until([&] { return !h.output().empty(); }, 10s)) return std::nullopt;
    f.first_byte_ms = ms_since(t0, Clock::now());
    const auto painted = until_quiet(h, 300ms, Clock::now());
    f.settled_ms = ms_since(t0, painted);
    f.paint_bytes = static_cast<double>(h.output().size());

    // Idle: nothing is sent; everything the program does now is its own.
    const Cpu idle_start = read_cpu(h.pid());
    const std::size_t idle_mark = h.mark();
    const auto idle_until = Clock::now() + std::chrono::duration<double>(settings.idle_seconds);
    while (Clock::now() < idle_until)
        h.pump(std::chrono::duration_cast<std::chrono::milliseconds>(idle_until - Clock::now()));
    const Cpu idle_end = read_cpu(h.pid());
    f.idle_bytes = static_cast<double>(h.since(idle_mark).size());
    f.idle_cpu_percent = (idle_end.ns - idle_start.ns) / (settings.idle_seconds * 1e9) * 100;
    f.idle_wakeups_per_s = (idle_end.slices - idle_start.slices) / settings.idle_seconds;

    if (!s.prepare.empty()) {
        h.send(s.prepare);
        until_quiet(h, 300ms, Clock::now());
    }
    std::vector<double> latencies;
    const Cpu keys_start = read_cpu(h.pid());
    for (int k = 0; k < settings.keys; ++k) {
        const std::size_t mark = h.mark();
        const auto sent = Clock::now();
        h.send(as_terminal_sends(h, s.keys[static_cast<std::size_t>(k) % s.keys.size()]));
        if (!h.wait_until([&] { return h.mark() > mark; }, 2s)) continue;
        const auto end = until_quiet(h, 50ms, Clock::now());
        latencies.push_back(ms_since(sent, end));
    }
    const Cpu keys_end = read_cpu(h.pid());
    f.key_latency_ms = median(latencies);
    f.key_cpu_ms = (keys_end.ns - keys_start.ns) / 1e6 / settings.keys;
    f.peak_rss_kb = static_cast<double>(peak_rss_kb(h.pid()));

    h.send(s.quit);
    if (!h.wait_exit(5s)) h.signal(SIGTERM);
    h.wait_exit(5s);
    return f;
}

// A directory with the program's configuration: automatic start off, effects
// quick, so that the keys reach the editor at once.
std::string prepare_program_dir(const std::string& program) {
    char pattern[] = "/tmp/velotar-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    {
        PtyOptions o;
        o.path = program;
        o.working_dir = dir;
        PtyHarness first(o);
        first.wait_exit(10s);
    }
    const std::string cfg = dir + "/velotar.cfg";
    std::ifstream in(cfg, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string lines = text.str();
    const std::pair<int, const char*> values[] = {{39, "0"}, {41, "1"}, {43, "1"}};
    for (auto [n, value] : values) {
        std::size_t start = 0;
        for (int i = 1; i < n; ++i) start = lines.find("\r\n", start) + 2;
        lines.replace(start, lines.find("\r\n", start) - start, value);
    }
    std::ofstream(cfg, std::ios::binary) << lines;
    return dir;
}

std::string default_program() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path().parent_path() / "velotar").string();
}

struct Row {
    const char* figure;
    double Figures::*field;
    const char* target; // the program's figure as a share of dialog's
};

} // namespace

int main(int argc, char** argv) {
    Settings settings;
    settings.program = default_program();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--program")
            settings.program = argv[i + 1];
        else if (flag == "--runs")
            settings.runs = std::atoi(argv[i + 1]);
        else if (flag == "--idle-seconds")
            settings.idle_seconds = std::atof(argv[i + 1]);
        else if (flag == "--keys")
            settings.keys = std::atoi(argv[i + 1]);
    }
    if (!std::filesystem::exists(settings.program) || !std::filesystem::exists("/usr/bin/dialog")) {
        std::fprintf(stderr, "needs %s and /usr/bin/dialog\n", settings.program.c_str());
        return 1;
    }
    const std::string dir = prepare_program_dir(settings.program);
    const std::vector<std::pair<std::string, std::string>> env = {
        {"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}, {"COLORTERM", ""}};

    Subject program{"velotar", {}, "\x1bOP", {"\x1b[C", "\x1b[D"}, "\x1b[21~"};
    program.options.path = settings.program;
    program.options.working_dir = dir;
    program.options.env = env;
    // From the editor, F10 saves and returns to the menu; F10 there quits.
    program.quit = "\x1b[21~\x1b[21~";

    Subject dialog{"dialog", {}, "", {"\x1b[B", "\x1b[A"}, "\x1b"};
    dialog.options.path = "/usr/bin/dialog";
    dialog.options.args = {"--menu",   "Choose a driver", "20", "60",        "10", "1",     "PCTNC",
                           "2",        "TFPCX",           "3",  "DOS shell", "4",  "Start", "5",
                           "Greetings"};
    dialog.options.working_dir = dir;
    dialog.options.env = env;

    std::vector<Figures> ours, theirs;
    // One warm-up of each, then alternating runs.
    measure(program, settings);
    measure(dialog, settings);
    for (int r = 0; r < settings.runs; ++r) {
        if (auto f = measure(program, settings)) ours.push_back(*f);
        if (auto f = measure(dialog, settings)) theirs.push_back(*f);
    }
    std::filesystem::remove_all(dir);

    const Row rows[] = {
        {"first byte (ms)", &Figures::first_byte_ms, ""},
        {"settled first paint (ms)", &Figures::settled_ms, "<= 0.6"},
        {"first paint (bytes)", &Figures::paint_bytes, "<= 3500 bytes"},
        {"idle output (bytes)", &Figures::idle_bytes, "0"},
        {"idle CPU (% of a core)", &Figures::idle_cpu_percent, "~0"},
        {"idle wake-ups (per s)", &Figures::idle_wakeups_per_s, "0"},
        {"key to screen updated (ms)", &Figures::key_latency_ms, "<= 0.9"},
        {"CPU per key (ms)", &Figures::key_cpu_ms, "<= 0.5"},
        {"peak RSS (kB)", &Figures::peak_rss_kb, "<= 0.7"},
    };
    std::printf("%d interleaved runs, idle window %.1f s, %d keys per run\n", settings.runs,
                settings.idle_seconds, settings.keys);
    std::printf("%-28s %12s %12s %10s   %s\n", "figure (median)", "velotar", "dialog", "ratio",
                "target");
    for (const Row& row : rows) {
        std::vector<double> a, b;
        for (const auto& f : ours) a.push_back(f.*row.field);
        for (const auto& f : theirs) b.push_back(f.*row.field);
        const double ma = median(a), mb = median(b);
        char ratio[32] = "-";
        if (mb > 0) std::snprintf(ratio, sizeof ratio, "%.3f", ma / mb);
        std::printf("%-28s %12.3f %12.3f %10s   %s\n", row.figure, ma, mb, ratio, row.target);
    }
    return 0;
}
