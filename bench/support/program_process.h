#pragma once
// The measured program's process as /proc and the pseudo-terminal show it.

#include "console/testing/pty_harness.h"

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vt::bench {

// CPU nanoseconds and times scheduled in (wake-ups), summed over the
// process's threads.
struct Cpu {
    double ns = 0;
    double slices = 0;
};

// From /proc/<pid>/task/*/schedstat; a process whose tasks cannot be listed
// is a BenchFailure, not a figure of 0.
Cpu read_cpu(pid_t pid);

// VmHWM of /proc/<pid>/status in kB, -1 when it is not there.
long peak_rss_kb(pid_t pid);

// The Anonymous line of /proc/<pid>/smaps_rollup in kB: heap, stack and
// written data, what no other process can share; -1 when it is not there.
long anonymous_kb(pid_t pid);

// The write(2) calls the process has made (syscw of /proc/<pid>/io), -1 when
// they cannot be read.
long write_calls(pid_t pid);

// The system calls the process makes while `during` runs, counted by strace
// attached to it; a BenchFailure when strace cannot attach.
long system_calls_during(pid_t pid, const std::function<void()>& during);

// "with exit code N" or "by signal N".
std::string how_it_ended(const testing::ExitStatus& status);

// Pumps the program's output until the time point, whatever comes, so that a
// program that writes is not held up.
void pump_until(testing::PtyHarness& h, std::chrono::steady_clock::time_point until);

// The middle value, or the mean of the two middle ones; 0 for none.
double median(std::vector<double> v);

} // namespace vt::bench
