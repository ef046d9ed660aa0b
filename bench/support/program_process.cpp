#include "bench/support/program_process.h"

#include "bench/support/bench_command.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace vt::bench {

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
    if (ec)
        throw BenchFailure("cannot read the scheduling figures of process " + std::to_string(pid) +
                           ": " + ec.message());
    return cpu;
}

long peak_rss_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

std::string how_it_ended(const testing::ExitStatus& status) {
    return status.exited ? "with exit code " + std::to_string(status.code)
                         : "by signal " + std::to_string(status.signal);
}

void pump_until(testing::PtyHarness& h, std::chrono::steady_clock::time_point until) {
    using Clock = std::chrono::steady_clock;
    for (auto now = Clock::now(); now < until; now = Clock::now())
        h.pump(std::chrono::duration_cast<std::chrono::milliseconds>(until - now) +
               std::chrono::milliseconds(1));
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace vt::bench
