#pragma once
// Whether programs under test have come to rest, read from /proc: every
// thread asleep in a call that waits with no time limit (for input, a child,
// a signal), no signal pending that it takes, and none of them run between
// two looks. A program at rest does nothing more, and writes nothing more,
// until something comes to it from outside; a test that must show that
// nothing more happens waits for this instead of for a quiet time, which a
// busy machine can stretch past any figure.
//
// And how long a test waits for what it expects.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <vector>

namespace vt::testing {

// How long a test waits for what it expects before it takes the program to
// hang. Only a hang meets it: on a busy machine what a test waits for may
// take many times longer than on an idle one.
inline constexpr std::chrono::milliseconds kPatience{60'000};

// The processes of a session (the session leader's pid is the session's id),
// zombies left out.
std::vector<pid_t> session_processes(pid_t session);

// Whether all of pids are at rest: two looks at every thread, each asleep in
// a wait without a time limit both times and not run in between. False when
// one of them has gone or cannot be read.
bool at_rest(const std::vector<pid_t>& pids);
// Whether every process of the session is at rest, and no other has come.
bool session_at_rest(pid_t session);

// Looks at condition every few milliseconds until it holds or patience has
// passed. Returns whether it held.
bool wait_for(const std::function<bool()>& condition,
              std::chrono::milliseconds patience = kPatience);

} // namespace vt::testing
