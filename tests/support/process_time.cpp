/*
 * Reads a process's processor use from /proc, as time spent and as the number of times its threads
 * were scheduled.
 */
#include "tests/support/process_time.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace vt::testing {

std::chrono::milliseconds cpu_time(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold spaces or a ')', so counting starts after the last
    // ')', at field 3.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stol(field); // utime, stime
    // At 100 ticks a second, 25 ticks give 250 ms.
    return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

long times_scheduled(pid_t pid) {
    long total = 0;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    // With the error code passed, a process that is gone gives no entries and a total of 0.
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "schedstat");
        long long run_ns = 0, wait_ns = 0;
        long slices = 0;
        if (in >> run_ns >> wait_ns >> slices) total += slices;
    }
    return total;
}

} // namespace vt::testing
