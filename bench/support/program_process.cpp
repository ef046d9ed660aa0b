/*
 * Measures a running process from outside: CPU, memory and write figures come from its /proc
 * files, system calls from an strace attached while a callback runs. The CPU and write figures are
 * running totals, so a caller reads them before and after a stretch of work and subtracts. The
 * other functions pump the terminal for a set time and reduce exit statuses and samples to what is
 * reported.
 */
#include "bench/support/program_process.h"

#include "bench/support/bench_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vt::bench {

namespace {

// The number after a "Name:" line of a /proc file, -1 when there is none.
long proc_field(const std::string& file, const std::string& name) {
    std::ifstream in(file);
    std::string line;
    // The name must begin the line. stol skips the blanks before the number and stops at the unit,
    // so "VmHWM:   5120 kB" gives 5120.
    while (std::getline(in, line))
        if (line.rfind(name, 0) == 0) return std::stol(line.substr(name.size()));
    return -1;
}

} // namespace

Cpu read_cpu(pid_t pid) {
    Cpu cpu;
    std::error_code ec;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream in(task.path() / "schedstat");
        double run = 0, wait = 0, slices = 0;
        // A thread that ends after it was listed has no figures left to read and is skipped. The
        // waiting time is read only to reach the third number.
        if (in >> run >> wait >> slices) {
            cpu.ns += run;
            cpu.slices += slices;
        }
    }
    if (ec)
        throw BenchFailure("cannot read the scheduling figures of process " + std::to_string(pid) +
                           ": " + ec.message());
    return cpu;
}

long peak_rss_kb(pid_t pid) {
    return proc_field("/proc/" + std::to_string(pid) + "/status", "VmHWM:");
}

long anonymous_kb(pid_t pid) {
    return proc_field("/proc/" + std::to_string(pid) + "/smaps_rollup", "Anonymous:");
}

long write_calls(pid_t pid) {
    return proc_field("/proc/" + std::to_string(pid) + "/io", "syscw:");
}

long system_calls_during(pid_t pid, const std::function<void()>& during) {
    // mkstemp writes the chosen name over the X's, so this must be a writable array.
    char summary[] = "/tmp/velotar-bench-strace-XXXXXX";
    const int summary_fd = ::mkstemp(summary);
    if (summary_fd < 0) throw BenchFailure("cannot make a file for strace's summary");
    ::close(summary_fd);
    int err[2];
    // Close-on-exec leaves strace only its standard error copy of the write end, so the read below
    // sees the end of the pipe when strace exits.
    if (::pipe2(err, O_CLOEXEC) != 0) throw BenchFailure("cannot make a pipe for strace");
    const pid_t tracer = ::fork();
    if (tracer == 0) {
        ::dup2(err[1], STDERR_FILENO);
        const std::string target = std::to_string(pid);
        ::execlp("strace", "strace", "-c", "-f", "-o", summary, "-p", target.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(err[1]);
    // strace says on standard error when it has attached.
    std::string said;
    char buffer[256];
    // The word may arrive split over two reads, so the whole text so far is searched. If strace
    // cannot be run, the child exits and the read returns 0, which ends the loop.
    while (said.find("attached") == std::string::npos) {
        const ssize_t n = ::read(err[0], buffer, sizeof buffer);
        if (n <= 0) break;
        said.append(buffer, static_cast<std::size_t>(n));
    }
    if (said.find("attached") == std::string::npos) {
        ::close(err[0]);
        ::waitpid(tracer, nullptr, 0);
        ::unlink(summary);
        throw BenchFailure("strace could not attach to process " + std::to_string(pid) + ": " +
                           said);
    }
    // Runs only once strace is attached, so that its calls are counted. SIGINT then makes strace
    // detach and write the summary, and waiting for its exit ensures the file is complete before
    // it is read.
    during();
    ::kill(tracer, SIGINT);
    ::waitpid(tracer, nullptr, 0);
    ::close(err[0]);
    // The summary's last line: "100.00  seconds  usecs/call  calls  errors  total".
    std::ifstream in(summary);
    std::string line, total;
    while (std::getline(in, line))
        if (line.find(" total") != std::string::npos) total = line;
    ::unlink(summary);
    std::istringstream fields(total);
    double percent = 0, seconds = 0;
    long per_call = 0, calls = -1;
    // The fourth number is the count: "100.00 0.000500 5 100 total" gives 100. Without a total
    // line the text is empty and the extraction fails.
    if (!(fields >> percent >> seconds >> per_call >> calls))
        throw BenchFailure("strace gave no summary for process " + std::to_string(pid));
    return calls;
}

std::string how_it_ended(const testing::ExitStatus& status) {
    return status.exited ? "with exit code " + std::to_string(status.code)
                         : "by signal " + std::to_string(status.signal);
}

void pump_until(testing::PtyHarness& h, std::chrono::steady_clock::time_point until) {
    using Clock = std::chrono::steady_clock;
    // The cast drops fractions of a millisecond, so the last 0.4 ms would become a wait of 0 and
    // the loop would spin; the added millisecond prevents that.
    for (auto now = Clock::now(); now < until; now = Clock::now())
        h.pump(std::chrono::duration_cast<std::chrono::milliseconds>(until - now) +
               std::chrono::milliseconds(1));
}

// Sorts its own copy, leaving the caller's order alone: 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace vt::bench
