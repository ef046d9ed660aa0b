#include "console/testing/process_rest.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace vt::testing {

namespace {

namespace fs = std::filesystem;

// The whole of a /proc file; empty when it cannot be read, as when the
// process has just ended.
std::string read_whole(const fs::path& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

// The fields of a stat line after the command's name, from the state on.
std::vector<std::string> stat_fields(const fs::path& stat) {
    const std::string text = read_whole(stat);
    const std::size_t close = text.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos) return fields;
    std::istringstream in(text.substr(close + 1));
    for (std::string field; in >> field;) fields.push_back(field);
    return fields;
}

// Whether a thread blocked in this system call (as /proc/.../syscall gives
// it: the number, then the arguments) waits with no time limit: it can only
// be woken from outside.
bool waits_without_time_limit(const std::string& syscall_line) {
    std::istringstream in(syscall_line);
    long number = -1;
    if (!(in >> number)) return false; // "running"
    std::uint64_t arg[6] = {};
    for (auto& a : arg) {
        std::string word;
        if (!(in >> word)) return false;
        a = std::strtoull(word.c_str(), nullptr, 0);
    }
    const auto negative = [](std::uint64_t a) { return static_cast<int>(a) < 0; };
    switch (number) {
    case SYS_ppoll:
        return arg[2] == 0;
    case SYS_pselect6:
        return arg[4] == 0;
    case SYS_epoll_pwait:
        return negative(arg[3]);
    case SYS_read:
    case SYS_readv:
    case SYS_waitid:
    case SYS_rt_sigsuspend:
        return true;
    case SYS_rt_sigtimedwait:
        return arg[2] == 0;
#ifdef SYS_wait4
    case SYS_wait4:
        return true;
#endif
        // 32-bit machines with 64-bit time.
#ifdef SYS_ppoll_time64
    case SYS_ppoll_time64:
        return arg[2] == 0;
#endif
#ifdef SYS_pselect6_time64
    case SYS_pselect6_time64:
        return arg[4] == 0;
#endif
#ifdef SYS_rt_sigtimedwait_time64
    case SYS_rt_sigtimedwait_time64:
        return arg[2] == 0;
#endif
#ifdef SYS_poll
    case SYS_poll:
        return negative(arg[2]);
#endif
#ifdef SYS_select
    case SYS_select:
        return arg[4] == 0;
#endif
#ifdef SYS_epoll_wait
    case SYS_epoll_wait:
        return negative(arg[3]);
#endif
#ifdef SYS_pause
    case SYS_pause:
        return true;
#endif
    default:
        return false;
    }
}

// The value of a "Name:\tvalue" line of a status file, hexadecimal or decimal.
std::optional<std::uint64_t> status_value(const std::string& status, const std::string& name,
                                          int base) {
    const std::string key = "\n" + name + ":";
    const std::size_t at = ("\n" + status).find(key);
    if (at == std::string::npos) return std::nullopt;
    return std::strtoull(status.c_str() + at + key.size() - 1, nullptr, base);
}

// One look at a thread: how often it has gone off the processor, when it is
// asleep in a wait without a time limit with no signal pending that it takes.
std::optional<std::uint64_t> resting_thread(const fs::path& task) {
    const auto fields = stat_fields(task / "stat");
    if (fields.empty() || fields[0] != "S") return std::nullopt;
    if (!waits_without_time_limit(read_whole(task / "syscall"))) return std::nullopt;
    const std::string status = read_whole(task / "status");
    const auto pending = status_value(status, "SigPnd", 16);
    const auto shared = status_value(status, "ShdPnd", 16);
    const auto blocked = status_value(status, "SigBlk", 16);
    const auto voluntary = status_value(status, "voluntary_ctxt_switches", 10);
    const auto involuntary = status_value(status, "nonvoluntary_ctxt_switches", 10);
    if (!pending || !shared || !blocked || !voluntary || !involuntary) return std::nullopt;
    if (((*pending | *shared) & ~*blocked) != 0) return std::nullopt;
    return *voluntary + *involuntary;
}

// One look at every thread of pids: which they are and their switch counts,
// when all rest.
using Look = std::vector<std::pair<std::string, std::uint64_t>>;

std::optional<Look> resting(const std::vector<pid_t>& pids) {
    Look look;
    for (const pid_t pid : pids) {
        std::error_code error;
        const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
        std::vector<fs::path> threads;
        for (const auto& task : fs::directory_iterator(tasks, error)) threads.push_back(task);
        if (error || threads.empty()) return std::nullopt;
        std::sort(threads.begin(), threads.end());
        for (const auto& task : threads) {
            const auto count = resting_thread(task);
            if (!count) return std::nullopt;
            look.emplace_back(task.string(), *count);
        }
    }
    return look;
}

// Each thread asleep at both looks and not switched in between was asleep
// all the time from its first look to its second: so at the moment between
// the two looks all of them were, waiting for the outside. The processes are
// found afresh for each look, so that one started meanwhile shows.
bool rest_at_two_looks(const std::function<std::vector<pid_t>()>& processes) {
    const auto first = resting(processes());
    return first && first == resting(processes());
}

} // namespace

std::vector<pid_t> session_processes(pid_t session) {
    std::vector<pid_t> pids;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const auto fields = stat_fields(entry.path() / "stat");
        // state ppid pgrp session
        if (fields.size() < 4 || fields[0] == "Z" || fields[0] == "X") continue;
        if (std::strtol(fields[3].c_str(), nullptr, 10) == session)
            pids.push_back(static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10)));
    }
    return pids;
}

bool at_rest(const std::vector<pid_t>& pids) {
    return rest_at_two_looks([&] { return pids; });
}

bool session_at_rest(pid_t session) {
    return rest_at_two_looks([&] { return session_processes(session); });
}

bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace vt::testing
