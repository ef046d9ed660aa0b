// The greetings screen and the screen wipes on a terminal, with the program
// itself (velotar from the build directory) on pseudo-terminals.
//
// CPU: the greetings screen (F8 from the main menu) waits for Escape while its
// keyboard light runs; over a window the program's CPU, wake-ups a second and
// bytes written are measured, with the LED delay of velotar.cfg 0 (the light
// runs without pausing) and as the program writes it. A pseudo-terminal has
// no keyboard lights, so the light changes nothing to be seen and the program
// has no reason to wake. Goal: under 0.5 % of a core with the delay 0, under
// 2 % as written, no wake-up in the window and no byte while nothing changes.
//
// Bytes: what the program writes to the terminal for the F10 quit (from the
// key until the program has ended: light, wipe, the terminal given back) and
// for the two wipes of F8 (before the greetings are drawn, and after Escape),
// on several kinds of terminal. Where a wipe ends is found by replaying the
// output byte by byte into a terminal emulator: the first byte after which
// rows 2 to 25 are blanks on black, rows 3 to 25 in the wipe's one colour.
// Goal: a whole F10 under 3 kB on xterm-256color and on tmux-256color inside
// tmux.
//
// Every run must succeed: a program that does not start, a key that gets no
// answer, a velotar.cfg of an unexpected shape or a missed goal ends the
// benchmark with a message and exit code 1.
//
//   wipe_bench [--program PATH] [--runs N] [--seconds S]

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
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using vt::testing::PtyHarness;
using vt::testing::PtyOptions;
using vt::testing::ScratchDir;
using vt::testing::TerminalEmulator;
using namespace vt::bench;

using Settings = WindowSettings;

// The CPU goals, with the LED delay 0 and as written.
constexpr double kQuickCpuGoalPercent = 0.5;
constexpr double kWrittenCpuGoalPercent = 2;
constexpr double kQuitGoalBytes = 3000;
// The longest a key may take to show its answer: with the default LED delay
// the light before an action runs about 0.7 s, the wipe about 0.4 s.
constexpr auto kAnswer = 5s;
// Output is over once the program has written nothing for this long.
constexpr auto kQuiet = 300ms;

const std::string kF8 = "\x1b[19~";
const std::string kF10 = "\x1b[21~";
const std::string kEscape = "\x1b";

// Two directories: velotar.cfg as the program writes it with automatic start
// off, one with the LED delay 0 and one with the LED delay as written.
struct Dirs {
    ScratchDir quick{"velotar-wipe-"};   // LED delay 0
    ScratchDir written{"velotar-wipe-"}; // LED delay as written
    std::vector<std::string> lines;
};

using Env = std::vector<std::pair<std::string, std::string>>;

// The environment of a run: the test's own, with the terminal's variables
// replaced, so that a benchmark run inside a multiplexer measures what it says.
Env environment(const Env& terminal) {
    Env env = {
        {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}, {"COLORTERM", ""}, {"TMUX", ""}, {"STY", ""}};
    for (const auto& [name, value] : terminal) {
        const auto same = [&](const auto& e) { return e.first == name; };
        std::erase_if(env, same);
        env.emplace_back(name, value);
    }
    return env;
}

void prepare(const std::string& program, Dirs& dirs) {
    {
        PtyOptions o;
        o.path = program;
        o.working_dir = dirs.written.path();
        o.env = environment({{"TERM", "xterm-256color"}});
        PtyHarness first(o);
        const auto status = first.wait_exit(10s);
        if (!status || !status->exited)
            throw BenchFailure(program +
                               ": the first start, which writes velotar.cfg, did not end");
    }
    dirs.lines = config_lines(dirs.written.path() + "/velotar.cfg");
    std::vector<std::string> lines = dirs.lines;
    lines[kAutostartLine - 1] = "0";
    write_config(dirs.written.path() + "/velotar.cfg", lines);
    lines[kLedDelayLine - 1] = "0";
    write_config(dirs.quick.path() + "/velotar.cfg", lines);
}

// ---- one run of the program ----

struct Terminal {
    const char* name;
    Env env;
    bool quit_goal; // the whole F10 must stay under kQuitGoalBytes
};

bool menu_shown(const PtyHarness& h) {
    return h.row_cp437(23).find("F5Start TNC") != std::string::npos;
}

bool greetings_shown(const PtyHarness& h) {
    return h.cells_cp437(6, 62, 72) == "Version 2.2" &&
           h.row_cp437(22).find("73!") != std::string::npos;
}

// Rows 2 to 25 as the wipe leaves them: blanks on black, rows 3 to 25 all in
// the colour that was in force, row 2 what row 25 held before. Blanks that
// only look alike are not enough: the wipe's last steps may change nothing
// but the colour of blanks.
bool wiped(const TerminalEmulator& screen) {
    const int last = screen.rows();
    for (int row = 2; row <= last; ++row)
        if (screen.row_cp437(row).find_first_not_of(' ') != std::string::npos) return false;
    for (int col = 1; col <= screen.cols(); ++col)
        if (screen.cell_bg_pc(2, col) != 0) return false;
    if (screen.cell_bg_pc(last, 1) != 0) return false;
    const auto fg = screen.cell_fg(last, 1);
    const auto bg = screen.cell_bg(last, 1);
    const bool bold = screen.cell_bold(last, 1);
    for (int row = 3; row <= last; ++row)
        for (int col = 1; col <= screen.cols(); ++col)
            if (screen.cell_fg(row, col) != fg || screen.cell_bg(row, col) != bg ||
                screen.cell_bold(row, col) != bold)
                return false;
    return true;
}

// Of the bytes written after mark, how many it took until the screen was
// wiped: the output so far is replayed into a terminal emulator of its own,
// the part after mark byte by byte.
std::size_t bytes_to_wiped(const PtyHarness& h, std::size_t mark, const std::string& what) {
    TerminalEmulator screen(h.rows(), h.cols());
    screen.feed(std::string_view(h.output()).substr(0, mark));
    if (wiped(screen)) throw BenchFailure(what + ": the screen looked wiped before the wipe");
    const std::string after = h.since(mark);
    for (std::size_t n = 0; n < after.size(); ++n) {
        screen.feed(std::string_view(after).substr(n, 1));
        if (wiped(screen)) return n + 1;
    }
    throw BenchFailure(what + ": rows 2 to 25 never were blanks on black in the wipe's colour");
}

PtyOptions options(const std::string& program, const std::string& dir, const Env& terminal) {
    PtyOptions o;
    o.path = program;
    o.working_dir = dir;
    o.env = environment(terminal);
    return o;
}

void await(PtyHarness& h, const std::function<bool()>& shown, const std::string& what) {
    if (!h.wait_until(shown, kAnswer))
        throw BenchFailure(what + " within " + std::to_string(kAnswer.count()) + " s");
}

void quit(PtyHarness& h, const std::string& who) {
    h.send(kF10);
    const auto status = h.wait_exit(kAnswer);
    if (!status) throw BenchFailure(who + ": still running 5 s after F10");
    if (!status->exited || status->code != 0)
        throw BenchFailure(who + ": ended " + how_it_ended(*status) +
                           " on F10, expected exit code 0");
}

struct CpuFigures {
    double cpu_percent = 0;
    double wakeups_per_s = 0;
    double bytes = 0;
};

// The greetings screen over the window, then Escape and F10.
CpuFigures measure_cpu(const Settings& s, const std::string& dir, const std::string& who) {
    PtyHarness h(options(s.program, dir, {{"TERM", "xterm-256color"}}));
    await(
        h, [&] { return menu_shown(h); }, who + ": no main menu");
    h.settle(kQuiet);
    h.send(kF8);
    await(
        h, [&] { return greetings_shown(h); }, who + ": F8 did not show the greetings");
    h.settle(kQuiet);

    const std::size_t mark = h.mark();
    const Cpu before = read_cpu(h.pid());
    const auto t0 = Clock::now();
    // Output is read as it comes, so that a program that writes is not held up.
    const auto end =
        t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s.seconds));
    pump_until(h, end);
    const Cpu after = read_cpu(h.pid());
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!greetings_shown(h)) throw BenchFailure(who + ": the greetings went away by themselves");

    CpuFigures f;
    f.cpu_percent = (after.ns - before.ns) / 1e9 / elapsed * 100;
    f.wakeups_per_s = (after.slices - before.slices) / elapsed;
    f.bytes = static_cast<double>(h.mark() - mark);

    h.send(kEscape);
    await(
        h, [&] { return menu_shown(h); }, who + ": Escape did not bring the menu back");
    h.settle(kQuiet);
    quit(h, who);
    return f;
}

struct ByteFigures {
    double greetings_wipe = 0; // F8 until rows 2 to 25 are blank on black
    double greetings_text = 0; // the rest, until the greetings are drawn
    double escape_wipe = 0;    // Escape until rows 2 to 25 are blank on black
    double menu_back = 0;      // the rest, until the menu is drawn
    double quit_wipe = 0;      // F10 until rows 2 to 25 are blank on black
    double quit_end = 0;       // the rest, until the program has ended
    double quit_whole = 0;     // F10 until the program has ended
};

ByteFigures measure_bytes(const Settings& s, const std::string& dir, const Terminal& t,
                          const std::string& who) {
    PtyHarness h(options(s.program, dir, t.env));
    await(
        h, [&] { return menu_shown(h); }, who + ": no main menu");
    h.settle(kQuiet);
    ByteFigures f;

    std::size_t mark = h.mark();
    h.send(kF8);
    await(
        h, [&] { return greetings_shown(h); }, who + ": F8 did not show the greetings");
    h.settle(kQuiet);
    f.greetings_wipe = static_cast<double>(bytes_to_wiped(h, mark, who + ", F8"));
    f.greetings_text = static_cast<double>(h.mark() - mark) - f.greetings_wipe;

    mark = h.mark();
    h.send(kEscape);
    await(
        h, [&] { return menu_shown(h); }, who + ": Escape did not bring the menu back");
    h.settle(kQuiet);
    f.escape_wipe = static_cast<double>(bytes_to_wiped(h, mark, who + ", Escape"));
    f.menu_back = static_cast<double>(h.mark() - mark) - f.escape_wipe;

    mark = h.mark();
    quit(h, who);
    f.quit_wipe = static_cast<double>(bytes_to_wiped(h, mark, who + ", F10"));
    f.quit_whole = static_cast<double>(h.mark() - mark);
    f.quit_end = f.quit_whole - f.quit_wipe;
    return f;
}

// ---- figures ----

std::string fixed(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double largest(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

template <class F> std::vector<double> column(const std::vector<F>& runs, double F::*field) {
    std::vector<double> v;
    for (const F& f : runs) v.push_back(f.*field);
    return v;
}

int run(const Settings& s) {
    Dirs dirs;
    prepare(s.program, dirs);
    const std::string& led = dirs.lines[kLedDelayLine - 1];
    const std::string& scroll = dirs.lines[kScrollDelayLine - 1];

    const Terminal terminals[] = {
        {"xterm-256color", {{"TERM", "xterm-256color"}}, true},
        {"tmux-256color, TMUX set",
         {{"TERM", "tmux-256color"}, {"TMUX", "/tmp/tmux-1000/default,4242,0"}},
         true},
        {"screen, STY set", {{"TERM", "screen"}, {"STY", "4242.pts-0.bench"}}, false},
        {"linux", {{"TERM", "linux"}}, false},
        {"ansi", {{"TERM", "ansi"}}, false},
    };

    // The set-up first, so that a failing run is read against it.
    std::printf("set-up: %s on 80x25 pseudo-terminals, LANG=LC_ALL=C.UTF-8, COLORTERM empty,\n"
                "TMUX and STY empty unless named; velotar.cfg as the program writes it\n"
                "(automatic start %s, LED delay %s, scroll delay %s) with automatic start 0 "
                "(off).\n",
                s.program.c_str(), dirs.lines[kAutostartLine - 1].c_str(), led.c_str(),
                scroll.c_str());
    std::printf("  CPU: TERM=xterm-256color; F8 from the main menu, the greetings drawn and\n"
                "       the output quiet for %lld ms, then a window of %.1f s with no key; the\n"
                "       program's own CPU time and times scheduled in (wake-ups), from\n"
                "       /proc/<pid>/task/*/schedstat; LED delay 0 and %s.\n",
                static_cast<long long>(kQuiet.count()), s.seconds, led.c_str());
    std::printf("  bytes: LED delay 0, scroll delay %s; everything the program writes to the\n"
                "       terminal, each phase split where rows 2 to 25 first are blanks on\n"
                "       black, rows 3 to 25 in one colour (the end of the wipe). F8: from the\n"
                "       key until the greetings are drawn and the output quiet: the wipe,\n"
                "       then the greetings. Escape on the greetings: until the menu is drawn\n"
                "       and the output quiet: the wipe, then the menu back. F10: from the key\n"
                "       until the program has exited: its light (writes nothing), the wipe,\n"
                "       then the end (the last cursor move and what the program writes as it\n"
                "       gives the terminal back).\n",
                scroll.c_str());
    std::printf("  %d runs of each, medians; a byte goal is checked against the largest run.\n\n",
                s.runs);
    std::fflush(stdout);

    auto who = [](const std::string& what, int r) {
        return what + " run " + std::to_string(r + 1);
    };

    std::vector<CpuFigures> quick_cpu, written_cpu;
    for (int r = 0; r < s.runs; ++r) {
        quick_cpu.push_back(measure_cpu(s, dirs.quick.path(), who("greetings, LED delay 0", r)));
        written_cpu.push_back(
            measure_cpu(s, dirs.written.path(), who("greetings, LED delay " + led, r)));
    }
    std::vector<std::vector<ByteFigures>> bytes;
    for (const Terminal& t : terminals) {
        bytes.emplace_back();
        for (int r = 0; r < s.runs; ++r)
            bytes.back().push_back(measure_bytes(s, dirs.quick.path(), t, who(t.name, r)));
    }

    std::vector<std::string> missed;
    std::printf("greetings screen waiting for Escape (TERM=xterm-256color, %.1f s window)\n",
                s.seconds);
    std::printf("  %-18s %14s %14s %12s\n", "LED delay", "CPU, % core", "wake-ups/s", "bytes");
    const struct {
        std::string delay;
        const std::vector<CpuFigures>& runs;
        double cpu_goal;
    } cpu_rows[] = {{"0", quick_cpu, kQuickCpuGoalPercent},
                    {led + " (as written)", written_cpu, kWrittenCpuGoalPercent}};
    for (const auto& row : cpu_rows) {
        const double cpu = median(column(row.runs, &CpuFigures::cpu_percent));
        const double wakeups = median(column(row.runs, &CpuFigures::wakeups_per_s));
        const double most_wakeups = largest(column(row.runs, &CpuFigures::wakeups_per_s));
        const double written = largest(column(row.runs, &CpuFigures::bytes));
        std::printf("  %-18s %14.3f %14.1f %12.0f\n", row.delay.c_str(), cpu, wakeups, written);
        if (!(cpu < row.cpu_goal))
            missed.push_back("greetings CPU with LED delay " + row.delay + ": " + fixed(cpu, 3) +
                             " % of a core, goal under " + fixed(row.cpu_goal, 1) + " %");
        if (most_wakeups > 0)
            missed.push_back("greetings with LED delay " + row.delay + " woke " +
                             fixed(most_wakeups, 1) + " times a second, goal none");
        if (written > 0)
            missed.push_back("greetings with LED delay " + row.delay + " wrote " +
                             std::to_string(static_cast<long>(written)) +
                             " bytes while nothing changed, goal 0");
    }
    std::printf("  goal: CPU under %.1f %% of a core with LED delay 0, under %.0f %% as "
                "written;\n        no wake-up and no byte (largest run)\n\n",
                kQuickCpuGoalPercent, kWrittenCpuGoalPercent);

    std::printf("bytes written (median; largest run in brackets)\n");
    std::printf("  %-24s %11s %11s %11s %11s %11s %11s %13s\n", "terminal", "F8 wipe", "greetings",
                "Esc wipe", "menu back", "F10 wipe", "F10 end", "F10 whole");
    double ByteFigures::*const fields[] = {
        &ByteFigures::greetings_wipe, &ByteFigures::greetings_text, &ByteFigures::escape_wipe,
        &ByteFigures::menu_back,      &ByteFigures::quit_wipe,      &ByteFigures::quit_end};
    for (std::size_t i = 0; i < std::size(terminals); ++i) {
        const Terminal& t = terminals[i];
        std::printf("  %-24s", t.name);
        for (const auto field : fields) std::printf(" %11.0f", median(column(bytes[i], field)));
        const std::vector<double> whole = column(bytes[i], &ByteFigures::quit_whole);
        char cell[40];
        std::snprintf(cell, sizeof cell, "%.0f (%.0f)", median(whole), largest(whole));
        std::printf(" %13s%s\n", cell, t.quit_goal ? " *" : "");
        if (t.quit_goal && !(largest(whole) < kQuitGoalBytes))
            missed.push_back(std::string("a whole F10 on ") + t.name + ": " +
                             std::to_string(static_cast<long>(largest(whole))) +
                             " bytes, goal under 3000");
    }
    std::printf("  goal (*): a whole F10 under %.0f bytes on xterm-256color and tmux-256color\n",
                kQuitGoalBytes);

    if (!missed.empty()) {
        std::fflush(stdout);
        for (const std::string& m : missed)
            std::fprintf(stderr, "wipe_bench: MISSED: %s\n", m.c_str());
        return 1;
    }
    std::printf("\nevery goal met\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (!read_window_settings("wipe_bench", argc, argv, settings)) return 2;
    if (!std::filesystem::exists(settings.program)) {
        std::fprintf(stderr, "wipe_bench: FAILED: no program at %s\n", settings.program.c_str());
        return 1;
    }
    return run_or_report_failure("wipe_bench", [&] { return run(settings); });
}
