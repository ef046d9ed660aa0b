#pragma once
// Whether a stop can be undone: a process that stops itself waits for a
// SIGCONT that only a job-control shell sends. Where no such shell waits
// (the program exec'd in place of a login shell, started by a getty, by ssh
// without a shell, or left in an orphaned process group) the kernel throws
// the stop away, and suspending would only flip the terminal's modes.

namespace vt {

// Whether the process group can be resumed by the shell that started it:
// some member of the group has its parent in another process group of the
// same session, as a job-control shell's jobs have. The group's members are
// looked for among the program's ancestors, the one way the program's own
// group comes to hold other processes. Asked afresh each time: the shell
// may go away while the program runs.
bool shell_can_resume();

} // namespace vt
