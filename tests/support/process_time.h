#pragma once
// The processor time a process has used, for tests that show a program
// sleeps rather than spins.

#include <sys/types.h>

#include <chrono>

namespace vt::testing {

// User and system time of the process so far, in the kernel's clock ticks.
std::chrono::milliseconds cpu_time(pid_t pid);

// How often the threads of the process have been given the processor so far:
// each wake-up of a sleeping program counts once.
long times_scheduled(pid_t pid);

} // namespace vt::testing
