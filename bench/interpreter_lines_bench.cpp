// velotar-cmd on batch files of one long line: calls within calls
// ("call call ... echo x"), command /C within command /C, and a line of
// redirections to two files ("echo x>a>>b>a>>b ..."), each at three lengths
// that grow tenfold. For each run: the time to its end and the interpreter's
// peak memory, beside the line's length.
//
// Goal: time linear in the line: the time a byte of the longest line at most
// three times that of the line ten times shorter (the shortest shows mostly
// the start of the process, and is only reported), and the peak memory at
// most six times the line's length plus 16 MB (the file is read whole and
// split into lines). A nesting line ends with status 1 (nested too deeply),
// a line of redirections with status 0.
//
// Every run must succeed: an interpreter that does not end within a minute,
// ends otherwise than expected, or misses a goal ends the benchmark with a
// message and exit code 1.
//
//   interpreter_lines_bench [--interpreter PATH]

#include "bench/support/bench_command.h"
#include "console/testing/temp_dir.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace vt::bench;

struct Form {
    const char* name;
    std::string head; // before the repeated words
    std::string word; // repeated
    std::string tail; // after them
    int status;       // the interpreter's exit status
    long counts[3];   // how many times the word stands in the line
};

struct Figures {
    double seconds = 0;
    double peak_mb = 0;
    int status = -1;
};

// Runs the interpreter on the batch file, its output to /dev/null.
Figures run_once(const std::string& interpreter, const std::string& dir) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) throw BenchFailure("cannot fork");
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(dir.c_str()) != 0) _exit(126);
        execl(interpreter.c_str(), interpreter.c_str(), "/C", "line.bat", nullptr);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() - start > 60s) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            throw BenchFailure(interpreter + " did not end within a minute");
        }
        std::this_thread::sleep_for(2ms);
    }
    Figures f;
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    if (WIFEXITED(status)) f.status = WEXITSTATUS(status);
    return f;
}

int run(const std::string& interpreter) {
    const Form forms[] = {
        {"call", "@echo off\r\n", "call ", "echo x\r\n", 1, {10'000, 100'000, 1'000'000}},
        {"command /c",
         "@echo off\r\n",
         "command /c ",
         "echo x\r\n",
         1,
         {10'000, 100'000, 1'000'000}},
        {"redirections", "@echo off\r\necho x", ">a>>b", "\r\n", 0, {50'000, 500'000, 5'000'000}},
    };
    const vt::testing::ScratchDir made("velotar-interpreter-lines-");
    bool all_met = true;
    std::printf("velotar-cmd on one long line (%s)\n", interpreter.c_str());
    std::printf("  %-13s %10s %10s %12s %10s\n", "line", "MB", "seconds", "ns a byte", "peak MB");
    for (const Form& form : forms) {
        std::vector<double> per_byte;
        for (const long count : form.counts) {
            std::string text = form.head;
            text.reserve(text.size() + form.word.size() * static_cast<std::size_t>(count) +
                         form.tail.size());
            for (long i = 0; i < count; ++i) text += form.word;
            text += form.tail;
            vt::testing::write_file(made.path() + "/line.bat", text);
            const Figures f = run_once(interpreter, made.path());
            if (f.status != form.status)
                throw BenchFailure(std::string(form.name) + ": exit status " +
                                   std::to_string(f.status) + ", not " +
                                   std::to_string(form.status));
            const double mb = static_cast<double>(text.size()) / 1e6;
            per_byte.push_back(f.seconds * 1e9 / static_cast<double>(text.size()));
            const bool memory_met = f.peak_mb <= 6 * mb + 16;
            all_met = all_met && memory_met;
            std::printf("  %-13s %10.2f %10.3f %12.1f %10.1f%s\n", form.name, mb, f.seconds,
                        per_byte.back(), f.peak_mb, memory_met ? "" : "   MISSED (memory)");
        }
        const double ratio = per_byte[2] / per_byte[1];
        const bool linear = ratio <= 3;
        all_met = all_met && linear;
        std::printf("  %-13s time a byte, longest against ten times shorter %.2fx (goal <= 3x)%s\n",
                    form.name, ratio, linear ? "" : "   MISSED");
    }
    if (!all_met) throw BenchFailure("a goal was missed");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string interpreter =
        (std::filesystem::path(built_velotar()).parent_path() / "velotar-cmd").string();
    if (!read_options("interpreter_lines_bench", argc, argv,
                      {{"--interpreter", [&](const char* v) { interpreter = v; }}}))
        return 2;
    return run_or_report_failure("interpreter_lines_bench", [&] { return run(interpreter); });
}
