// The program as a user meets it on a terminal, measured side by side with
// `dialog --menu` in one interleaved run (program, dialog, floor, program,
// ...), so that the ratios hold on a shared machine whose absolute times
// drift. The floor is the least a terminal program can do (terminal_floor:
// the same first paint, one byte for each key): its figures, reported beside
// the two, are what the machine itself costs.
//
// Per run: time to the first byte and to the settled first paint, its bytes
// and the CPU it took; bytes, CPU and wake-ups over an idle window; the
// latency from a key (Right and Left in the parameter editor; Down and Up in
// dialog's menu) to the end of the screen update it causes, the CPU and the
// write(2) calls per key; then the system calls per key, counted by strace
// over keys of their own; peak RSS and anonymous memory.
//
// Each figure is printed with its goal; a missed goal on time, CPU, bytes,
// writes, system calls or wake-ups makes the exit code 1 (memory is
// reported only: it depends on the libraries' own allocations).
// The program runs with automatic start off and no effect delays, so that the
// keys reach the editor at once. A second table shows the program with the
// velotar.cfg it writes itself, automatic start on: quiet through the whole
// countdown (no bytes, no CPU, no wake-up), its first wake-up when the timer
// falls due.
//
// Every run must succeed: a program that fails to start or to end when told,
// a key without an answer, or a velotar.cfg of an unexpected shape ends the
// benchmark with a message and exit code 1 rather than a flattering figure.
//
//   terminal_bench [--program PATH] [--runs N] [--idle-seconds S] [--keys K]
//                  [--traced-keys K]

#include "bench/support/bench_command.h"
#include "bench/support/program_process.h"
#include "bench/support/velotar_cfg.h"
#include "console/testing/pty_harness.h"
#include "console/testing/temp_dir.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using vt::testing::PtyHarness;
using vt::testing::PtyOptions;
using vt::testing::ScratchDir;
using namespace vt::bench;

double ms_since(Clock::time_point t0, Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t - t0).count();
}

struct Key {
    const char* name;
    std::string bytes;
};

struct Subject {
    std::string name;
    PtyOptions options;
    // Brings the program to where the keys are measured.
    std::string prepare;
    std::vector<Key> keys;
    // Sent one by one, each once the screen has settled after the last.
    std::vector<std::string> quit;
    // The exit code the quit keys lead to.
    int exit_code = 0;
};

struct Figures {
    double first_byte_ms = 0;
    double settled_ms = 0;
    double paint_bytes = 0;
    double startup_cpu_ms = 0; // up to the settled first paint
    double idle_bytes = 0;
    double idle_cpu_percent = 0;
    double idle_wakeups_per_s = 0;
    double key_latency_ms = 0; // median over the run's keys
    double key_cpu_ms = 0;     // per answered key
    double key_writes = 0;     // write(2) calls per answered key
    double key_syscalls = 0;   // per key, counted by strace
    double peak_rss_kb = 0;
    double anonymous_kb = 0;
};

// The program with automatic start on, waiting for its timer.
struct AutostartFigures {
    double paint_bytes = 0;
    double countdown_s = 0; // the quiet part of the countdown that was measured
    double countdown_bytes = 0;
    double countdown_cpu_percent = 0;
    double countdown_wakeups = 0;
    double first_wake_s = 0;  // the program's first wake-up after its first paint, from the start
    double fired_after_s = 0; // the first byte of the driver start, from the start
};

struct Settings {
    std::string program;
    int runs = 5;
    double idle_seconds = 3;
    int keys = 20;
    int traced_keys = 40;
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

struct Painted {
    double first_byte_ms = 0;
    double settled_ms = 0;
    double bytes = 0;
};

void write_file(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (!f || std::fclose(f) != 0 || !written) throw BenchFailure("cannot write " + path);
}

Painted first_paint(PtyHarness& h, Clock::time_point t0, const std::string& who) {
    if (!h.wait_until([&] { return !h.output().empty(); }, 10s))
        throw BenchFailure(who + ": no output within 10 s of the start");
    Painted p;
    p.first_byte_ms = ms_since(t0, Clock::now());
    p.settled_ms = ms_since(t0, until_quiet(h, 300ms, Clock::now()));
    p.bytes = static_cast<double>(h.output().size());
    return p;
}

void expect_exit(PtyHarness& h, int code, const std::string& who) {
    const auto status = h.wait_exit(5s);
    if (!status) {
        h.signal(SIGTERM);
        h.wait_exit(5s);
        throw BenchFailure(who + ": still running 5 s after its quit keys");
    }
    if (!status->exited || status->code != code)
        throw BenchFailure(who + ": ended " + how_it_ended(*status) + ", expected exit code " +
                           std::to_string(code));
}

void send_quit(PtyHarness& h, const Subject& s, const std::string& who) {
    for (const std::string& key : s.quit) {
        until_quiet(h, 300ms, Clock::now());
        h.send(key);
    }
    expect_exit(h, s.exit_code, who);
}

// With paint given, the bytes of the first paint are kept there.
Figures measure(const Subject& s, const Settings& settings, const std::string& who,
                std::string* paint = nullptr) {
    Figures f;
    const auto t0 = Clock::now();
    PtyHarness h(s.options);
    const Painted painted = first_paint(h, t0, who);
    if (paint) *paint = h.output();
    f.first_byte_ms = painted.first_byte_ms;
    f.settled_ms = painted.settled_ms;
    f.paint_bytes = painted.bytes;
    // The quiet wait that tells the paint has settled costs the program
    // nothing: it sleeps.
    f.startup_cpu_ms = read_cpu(h.pid()).ns / 1e6;

    // Idle: nothing is sent; everything the program does now is its own.
    const Cpu idle_start = read_cpu(h.pid());
    const std::size_t idle_mark = h.mark();
    const auto idle_begin = Clock::now();
    pump_until(h, idle_begin + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(settings.idle_seconds)));
    const Cpu idle_end = read_cpu(h.pid());
    f.idle_bytes = static_cast<double>(h.since(idle_mark).size());
    f.idle_cpu_percent = (idle_end.ns - idle_start.ns) / (settings.idle_seconds * 1e9) * 100;
    f.idle_wakeups_per_s = (idle_end.slices - idle_start.slices) / settings.idle_seconds;

    if (!s.prepare.empty()) {
        const std::size_t mark = h.mark();
        h.send(s.prepare);
        if (!h.wait_until([&] { return h.mark() > mark; }, 2s))
            throw BenchFailure(who + ": no answer within 2 s to the key that prepares the keys");
        until_quiet(h, 300ms, Clock::now());
    }
    // Each key is sent once the answer to the last has settled.
    auto press = [&](int k) {
        const Key& key = s.keys[static_cast<std::size_t>(k) % s.keys.size()];
        const std::size_t mark = h.mark();
        const auto sent = Clock::now();
        h.send(as_terminal_sends(h, key.bytes));
        if (!h.wait_until([&] { return h.mark() > mark; }, 2s))
            throw BenchFailure(who + ": key " + std::to_string(k + 1) + " (" + key.name +
                               ") got no answer within 2 s");
        return ms_since(sent, until_quiet(h, 50ms, Clock::now()));
    };
    std::vector<double> latencies;
    const Cpu keys_start = read_cpu(h.pid());
    const long writes_start = write_calls(h.pid());
    for (int k = 0; k < settings.keys; ++k) latencies.push_back(press(k));
    const Cpu keys_end = read_cpu(h.pid());
    const long writes_end = write_calls(h.pid());
    const double answered = static_cast<double>(latencies.size());
    f.key_latency_ms = median(latencies);
    f.key_cpu_ms = (keys_end.ns - keys_start.ns) / 1e6 / answered;
    f.key_writes = static_cast<double>(writes_end - writes_start) / answered;
    // An even number of keys, so that the editor's value ends where it began.
    const long calls = system_calls_during(h.pid(), [&] {
        for (int k = 0; k < settings.traced_keys; ++k) press(k);
    });
    f.key_syscalls = static_cast<double>(calls) / settings.traced_keys;
    f.peak_rss_kb = static_cast<double>(peak_rss_kb(h.pid()));
    f.anonymous_kb = static_cast<double>(anonymous_kb(h.pid()));

    send_quit(h, s, who);
    return f;
}

// The program with automatic start on: quiet from the settled first paint to
// shortly before the timer is due, then the firing, seen as the first byte of
// the driver start.
AutostartFigures measure_autostart(const Subject& s, double autostart_seconds,
                                   const std::string& who) {
    AutostartFigures f;
    const auto t0 = Clock::now();
    PtyHarness h(s.options);
    f.paint_bytes = first_paint(h, t0, who).bytes;
    const auto settled = Clock::now();
    const auto due = t0 + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(autostart_seconds));
    // The countdown measured ends just before the timer is due.
    const auto countdown_end = due - 20ms;
    if (countdown_end <= settled) throw BenchFailure(who + ": the first paint took the countdown");

    // The program's scheduling is looked at every few milliseconds, so that its
    // first wake-up is seen when it happens, and told apart from the work of
    // the driver start that follows.
    const Cpu start = read_cpu(h.pid());
    const std::size_t mark = h.mark();
    Cpu at_countdown_end = start;
    std::size_t countdown_bytes = 0;
    std::optional<Clock::time_point> first_wake;
    const auto limit = due + 5s;
    for (auto now = Clock::now(); h.mark() == mark || !first_wake; now = Clock::now()) {
        if (now >= limit)
            throw BenchFailure(who + ": the automatic start did not fire within 5 s of its time");
        const Cpu cpu = read_cpu(h.pid());
        if (now < countdown_end) {
            at_countdown_end = cpu;
            countdown_bytes = h.mark() - mark;
        }
        if (!first_wake && cpu.slices > start.slices) first_wake = now;
        h.pump(2ms);
    }
    const auto first_byte = Clock::now();
    f.countdown_s = std::chrono::duration<double>(countdown_end - settled).count();
    f.countdown_bytes = static_cast<double>(countdown_bytes);
    f.countdown_cpu_percent = (at_countdown_end.ns - start.ns) / (f.countdown_s * 1e9) * 100;
    f.countdown_wakeups = at_countdown_end.slices - start.slices;
    f.first_wake_s = std::chrono::duration<double>(*first_wake - t0).count();
    f.fired_after_s = std::chrono::duration<double>(first_byte - t0).count();

    // The drivers are not there: the start fails quickly, its notice waits
    // for a key, and then the menu returns.
    until_quiet(h, 500ms, Clock::now());
    if (h.row_text(25).find("press a key") == std::string::npos)
        throw BenchFailure(who + ": no notice that the drivers were not found");
    h.send(" ");
    until_quiet(h, 500ms, Clock::now());
    send_quit(h, s, who);
    return f;
}

// Two directories with the configuration the program writes on its first
// start: one as written, one with automatic start off and the effects'
// delays 0, so that the keys reach the editor at once.
struct Dirs {
    ScratchDir fast{"velotar-bench-"};
    ScratchDir defaults{"velotar-bench-"};
    std::vector<std::string> default_lines;
};

void prepare_dirs(const std::string& program, Dirs& dirs) {
    {
        PtyOptions o;
        o.path = program;
        o.working_dir = dirs.defaults.path();
        PtyHarness first(o);
        const auto status = first.wait_exit(10s);
        if (!status || !status->exited)
            throw BenchFailure(program +
                               ": the first start, which writes velotar.cfg, did not end");
    }
    const std::string cfg = dirs.defaults.path() + "/velotar.cfg";
    dirs.default_lines = config_lines(cfg);
    std::vector<std::string> lines = dirs.default_lines;
    for (int n : {kAutostartLine, kLedDelayLine, kScrollDelayLine})
        lines[static_cast<std::size_t>(n - 1)] = "0";
    write_config(dirs.fast.path() + "/velotar.cfg", lines);
}

// What a figure of the program must meet: at most `limit` times dialog's
// figure, or at most `limit` itself. A goal that is only reported never
// fails the run.
struct Goal {
    enum Kind { kNone, kShareOfDialog, kAtMost } kind = kNone;
    double limit = 0;
    bool reported_only = false;
};

struct Row {
    const char* figure;
    double Figures::*field;
    Goal goal;
};

struct AutostartRow {
    const char* figure;
    double AutostartFigures::*field;
    Goal goal;
};

std::string goal_text(const Goal& goal) {
    char text[64] = "";
    if (goal.kind == Goal::kShareOfDialog)
        std::snprintf(text, sizeof text, "<= %.2fx dialog", goal.limit);
    else if (goal.kind == Goal::kAtMost)
        std::snprintf(text, sizeof text, "<= %g", goal.limit);
    return std::string(text) + (goal.reported_only ? " (reported)" : "");
}

// Whether the program's figure ours meets the goal, given dialog's theirs.
bool meets(const Goal& goal, double ours, double theirs) {
    switch (goal.kind) {
    case Goal::kShareOfDialog:
        return ours <= goal.limit * theirs;
    case Goal::kAtMost:
        return ours <= goal.limit;
    case Goal::kNone:
        return true;
    }
    return true;
}

const char* verdict(const Goal& goal, bool met) {
    if (goal.kind == Goal::kNone) return "";
    if (met) return "met";
    return goal.reported_only ? "over" : "MISSED";
}

int run(const Settings& settings) {
    Dirs dirs;
    prepare_dirs(settings.program, dirs);
    const std::vector<std::pair<std::string, std::string>> env = {
        {"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}, {"COLORTERM", ""}};

    // F1 opens the PCTNC editor; from there F10 saves and returns to the
    // menu, where F10 quits.
    Subject program{"velotar",
                    {},
                    "\x1bOP",
                    {{"Right", "\x1b[C"}, {"Left", "\x1b[D"}},
                    {"\x1b[21~", "\x1b[21~"}};
    program.options.path = settings.program;
    program.options.working_dir = dirs.fast.path();
    program.options.env = env;

    Subject defaults = program;
    defaults.name = "velotar (default velotar.cfg)";
    defaults.options.working_dir = dirs.defaults.path();
    defaults.quit = {"\x1b[21~"};
    const double autostart_seconds = std::stod(dirs.default_lines[kAutostartLine - 1]);
    if (autostart_seconds < 2)
        throw BenchFailure("the default automatic start of " +
                           dirs.default_lines[kAutostartLine - 1] + " s is too short to measure");

    // The floor: the program's own first paint in one write, and a byte for
    // each key; 'q' quits.
    Subject floor{"floor", {}, "", program.keys, {"q"}};
    floor.options.path = built_floor();
    floor.options.args = {dirs.fast.path() + "/first-paint"};
    floor.options.working_dir = dirs.fast.path();
    floor.options.env = env;

    // Escape leaves dialog's menu with its code for Escape.
    Subject dialog{"dialog", {}, "", {{"Down", "\x1b[B"}, {"Up", "\x1b[A"}}, {"\x1b"}, 255};
    dialog.options.path = "/usr/bin/dialog";
    dialog.options.args = {"--menu",   "Choose a driver", "20", "60",        "10", "1",     "PCTNC",
                           "2",        "TFPCX",           "3",  "DOS shell", "4",  "Start", "5",
                           "Greetings"};
    dialog.options.working_dir = dirs.fast.path();
    dialog.options.env = env;

    // The set-up first, so that a failing run is read against it.
    std::printf("set-up, each on an 80x25 pseudo-terminal with TERM=xterm-256color, "
                "LANG=C.UTF-8:\n");
    std::printf("  velotar  %s, velotar.cfg as it writes it but automatic start 0 (off),\n"
                "           LED delay 0 and scroll delay 0; F1 opens the PCTNC editor, the keys\n"
                "           are Right and Left there in turn; F10 F10 saves and quits\n",
                settings.program.c_str());
    std::printf("  dialog   /usr/bin/dialog --menu with 5 entries; the keys are Down and Up in\n"
                "           turn; Escape quits\n");
    std::printf("  floor    %s:\n"
                "           velotar's first paint in one write, then one byte for each key\n"
                "           (the keys of velotar); 'q' quits; no program can do less\n",
                built_floor().c_str());
    std::printf("  The key figures compare the editor's Right/Left with dialog's Down/Up.\n\n");
    std::fflush(stdout);

    auto who = [](const Subject& s, int r) {
        return s.name + (r < 0 ? std::string(" warm-up run") : " run " + std::to_string(r + 1));
    };
    std::vector<Figures> ours, theirs, floors;
    std::vector<AutostartFigures> autostart;
    // One warm-up of each, then alternating runs.
    std::string paint;
    measure(program, settings, who(program, -1), &paint);
    write_file(dirs.fast.path() + "/first-paint", paint);
    measure(dialog, settings, who(dialog, -1));
    measure(floor, settings, who(floor, -1));
    for (int r = 0; r < settings.runs; ++r) {
        ours.push_back(measure(program, settings, who(program, r)));
        theirs.push_back(measure(dialog, settings, who(dialog, r)));
        floors.push_back(measure(floor, settings, who(floor, r)));
        autostart.push_back(measure_autostart(defaults, autostart_seconds, who(defaults, r)));
    }

    std::printf("%d interleaved runs after one warm-up each, idle window %.1f s, %d keys per "
                "run, every key answered\n",
                settings.runs, settings.idle_seconds, settings.keys);
    using K = Goal::Kind;
    const Row rows[] = {
        {"first byte (ms)", &Figures::first_byte_ms, {}},
        {"settled first paint (ms)", &Figures::settled_ms, {K::kShareOfDialog, 0.75}},
        {"start-up CPU (ms)", &Figures::startup_cpu_ms, {K::kShareOfDialog, 0.8}},
        {"first paint (bytes)", &Figures::paint_bytes, {K::kAtMost, 3500}},
        {"idle output (bytes)", &Figures::idle_bytes, {K::kAtMost, 0}},
        {"idle CPU (% of a core)", &Figures::idle_cpu_percent, {}},
        {"idle wake-ups (per s)", &Figures::idle_wakeups_per_s, {K::kAtMost, 0}},
        {"key to screen updated (ms)", &Figures::key_latency_ms, {K::kShareOfDialog, 0.7}},
        {"CPU per key (ms)", &Figures::key_cpu_ms, {K::kShareOfDialog, 0.4}},
        {"writes per key", &Figures::key_writes, {K::kAtMost, 1}},
        {"system calls per key", &Figures::key_syscalls, {K::kAtMost, 4}},
        {"peak RSS, VmHWM (kB)", &Figures::peak_rss_kb, {}},
        {"anonymous memory (kB)", &Figures::anonymous_kb, {K::kShareOfDialog, 0.8, true}},
    };
    bool all_met = true;
    // The floor's figures say how much of a figure any program pays here.
    std::printf("%-28s %10s %10s %7s %10s %7s   %-26s %s\n", "figure (median)", "velotar", "dialog",
                "ratio", "floor", "ratio", "goal", "");
    auto ratio_text = [](double a, double b) {
        char text[32] = "-";
        if (b > 0) std::snprintf(text, sizeof text, "%.3f", a / b);
        return std::string(text);
    };
    for (const Row& row : rows) {
        std::vector<double> a, b, c;
        for (const auto& f : ours) a.push_back(f.*row.field);
        for (const auto& f : theirs) b.push_back(f.*row.field);
        for (const auto& f : floors) c.push_back(f.*row.field);
        const double ma = median(a), mb = median(b), mc = median(c);
        const bool met = meets(row.goal, ma, mb);
        if (!met && !row.goal.reported_only) all_met = false;
        std::printf("%-28s %10.3f %10.3f %7s %10.3f %7s   %-26s %s\n", row.figure, ma, mb,
                    ratio_text(ma, mb).c_str(), mc, ratio_text(mc, mb).c_str(),
                    goal_text(row.goal).c_str(), verdict(row.goal, met));
    }

    std::printf("\nvelotar with the velotar.cfg it writes (automatic start %s s, LED delay %s, "
                "scroll delay %s),\nfrom the settled first paint to the timer's firing:\n",
                dirs.default_lines[kAutostartLine - 1].c_str(),
                dirs.default_lines[kLedDelayLine - 1].c_str(),
                dirs.default_lines[kScrollDelayLine - 1].c_str());
    const AutostartRow autostart_rows[] = {
        {"first paint (bytes)", &AutostartFigures::paint_bytes, {}},
        {"countdown measured (s)", &AutostartFigures::countdown_s, {}},
        {"countdown output (bytes)", &AutostartFigures::countdown_bytes, {K::kAtMost, 0}},
        {"countdown CPU (% of a core)", &AutostartFigures::countdown_cpu_percent, {}},
        {"countdown wake-ups", &AutostartFigures::countdown_wakeups, {K::kAtMost, 0}},
        {"first wake-up after start (s)",
         &AutostartFigures::first_wake_s,
         {K::kAtMost, autostart_seconds + 0.25}},
        {"driver start after start (s)",
         &AutostartFigures::fired_after_s,
         {K::kAtMost, autostart_seconds + 0.25}},
    };
    std::printf("%-28s %12s   %-26s %s\n", "figure (median)", "velotar", "goal", "");
    for (const AutostartRow& row : autostart_rows) {
        std::vector<double> a;
        for (const auto& f : autostart) a.push_back(f.*row.field);
        const bool met = meets(row.goal, median(a), 0);
        if (!met) all_met = false;
        std::printf("%-28s %12.3f   %-26s %s\n", row.figure, median(a), goal_text(row.goal).c_str(),
                    verdict(row.goal, met));
    }
    if (!all_met) std::printf("\nterminal_bench: a goal was missed\n");
    return all_met ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    Settings settings;
    settings.program = built_velotar();
    if (!read_options(
            "terminal_bench", argc, argv,
            {{"--program", [&](const char* v) { settings.program = v; }},
             {"--runs", [&](const char* v) { settings.runs = std::atoi(v); }},
             {"--idle-seconds", [&](const char* v) { settings.idle_seconds = std::atof(v); }},
             {"--keys", [&](const char* v) { settings.keys = std::atoi(v); }},
             {"--traced-keys", [&](const char* v) { settings.traced_keys = std::atoi(v); }}}))
        return 2;
    if (settings.runs < 1 || settings.keys < 1 || settings.traced_keys < 2 ||
        settings.traced_keys % 2 != 0 || !(settings.idle_seconds > 0)) {
        std::fprintf(stderr, "terminal_bench: --runs, --keys and --idle-seconds must be positive, "
                             "--traced-keys even and at least 2\n");
        return 2;
    }
    if (!std::filesystem::exists(settings.program) || !std::filesystem::exists("/usr/bin/dialog") ||
        !std::filesystem::exists(built_floor())) {
        std::fprintf(stderr, "terminal_bench: needs %s, %s and /usr/bin/dialog\n",
                     settings.program.c_str(), built_floor().c_str());
        return 1;
    }
    return run_or_report_failure("terminal_bench", [&] { return run(settings); });
}
