#pragma once
// The program's signal handling on its terminal. Every way the process can
// end or stop puts the terminal back as it was found:
// - every signal from 1 to SIGRTMAX that sigaction takes, the real-time ones
//   among them, whose default action ends the process: restore, hang up the
//   running command, then end by the signal (SIGSEGV, SIGBUS, SIGFPE,
//   SIGILL, SIGABRT, SIGTRAP, SIGSYS and SIGXCPU with their core dump where
//   the system keeps one);
// - SIGPIPE, SIGXFSZ: for the program's own write to a closed pipe or past
//   the file-size limit, nothing (the write fails with EPIPE or EFBIG and
//   reports its error); sent by another process, as above;
// - SIGTSTP: restore and stop; on resume, raw mode again and a repaint;
//   ignored when the program started, it stays ignored;
// - SIGCONT after any stop: raw mode again and a repaint;
// - SIGWINCH: a repaint at the new size;
// - SIGCHLD, SIGURG, SIGTTIN, SIGTTOU (and SIGKILL, SIGSTOP, which no
//   handler can take): left as they were.
// Handlers only write bytes prepared beforehand, reset the terminal modes
// and signal the command (async-signal-safe); everything else is left to the
// program's own thread, which a byte on the wake descriptor calls back from
// its waits.

#include <termios.h>

#include <string_view>

namespace vt::terminal_signals {

struct Setup {
    int input_fd = 0;  // the terminal whose modes are set
    int output_fd = 1; // where restoring bytes go
    bool has_modes = false;
    termios saved{}; // as found
    termios raw{};   // as the program runs
    int led_fd = -1; // a console whose lights are given back, or -1
};

// Installs the handlers; one setup at a time.
void install(const Setup& setup);
// Puts the handlers back as they were before install.
void uninstall();

// The bytes that put the terminal right after a write cut short anywhere and
// leave it at the program's cursor; written by every handler that restores.
// Until they are set, a handler restores the modes only.
void set_leave_bytes(std::string_view bytes);

// The process group of the command that runs on the program's own
// pseudo-terminal, or 0 while none does: a handler that ends the program
// first gives it the hang-up a closed terminal gives (SIGHUP, then SIGCONT
// for one that is stopped). Told 0 before the command is reaped, so that no
// signal ever goes to a process that has taken its number since.
void set_command_group(int group);

// SIGTSTP was ignored when the handlers were installed, and still is.
bool stops_ignored();
// Stops the program's whole process group, as the terminal's suspend key
// does: the program first gives the terminal back, then the group stops.
void stop_job();

// Readable when a signal asks the program for attention.
int wake_fd();
// Empties the wake descriptor.
void drain_wake();
// Whether the terminal changed size, or the program resumed, since the last
// call.
bool take_resize();
bool take_resume();

} // namespace vt::terminal_signals
