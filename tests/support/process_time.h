#pragma once
// The processor time a process has used, for tests that show a program
// sleeps rather than spins.

#include <sys/types.h>

#include <chrono>

namespace vt::testing {

// User and system time of the process so far, in the kernel's clock ticks.
std::chrono::milliseconds cpu_time(pid_t pid);

} // namespace vt::testing
