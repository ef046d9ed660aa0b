#include "console/interpreter/processes.h"

#include "console/process/process_start.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace vt::cmd {

namespace {

constexpr int kJobSignals[] = {SIGINT, SIGQUIT, SIGPIPE, SIGTTOU};

// Ignored signals stay ignored across exec, so without this the started program would not react to
// Ctrl+C.
void restore_default_signals() {
    for (int sig : kJobSignals) signal(sig, SIG_DFL);
}

// A shell with job control may leave its own process group in the
// foreground; the terminal comes back to the interpreter's group.
void reclaim_terminal() {
    // Giving the terminal away from the background raises SIGTTOU, which would stop the
    // interpreter if ignore_job_signals had not run.
    if (isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) != getpgrp())
        tcsetpgrp(STDIN_FILENO, getpgrp());
}

// Waits until the program has ended. One that stops, by its own signal or
// another's, is continued: the DOS shell has no job control to hand it to,
// and it would hold the batch file up for good.
int wait_for(pid_t pid) {
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, WUNTRACED) < 0) {
            if (errno != EINTR) return 0;
            continue;
        }
        if (!WIFSTOPPED(status)) break;
        kill(pid, SIGCONT);
    }
    reclaim_terminal();
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
}

// Forks and execs; started tells whether the exec succeeded.
int spawn_and_wait(const std::string& path, std::vector<char*>& argv, bool& started) {
    started = false;
    ExecErrorPipe exec_error;
    if (exec_error.error() != 0) return 0;
    const pid_t pid = fork();
    if (pid < 0) return 0;
    if (pid == 0) {
        restore_default_signals();
        execv(path.c_str(), argv.data());
        exec_error.report_and_exit(errno);
    }
    // This returns once the program has started, not when it ends. A child whose exec failed must
    // still be waited for, and its 127 is told from a program's own by started alone.
    const int err = exec_error.wait_for_exec();
    const int status = wait_for(pid);
    started = err == 0;
    return status;
}

} // namespace

void ignore_job_signals() {
    for (int sig : kJobSignals) signal(sig, SIG_IGN);
}

int run_program(const std::string& path, const std::vector<std::string>& args, bool& started) {
    std::vector<std::string> strings;
    strings.reserve(args.size() + 1);
    strings.push_back(path);
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers are taken only once strings is complete, because growing it could move the text
    // they point to.
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    return spawn_and_wait(path, argv, started);
}

int run_interactive_shell() {
    const char* shell = std::getenv("SHELL");
    std::string path = shell && *shell ? shell : "/bin/sh";
    std::vector<char*> argv{path.data(), nullptr};
    bool started = false;
    const int status = spawn_and_wait(path, argv, started);
    if (started || path == "/bin/sh") return status;
    std::string fallback = "/bin/sh";
    std::vector<char*> fallback_argv{fallback.data(), nullptr};
    return spawn_and_wait(fallback, fallback_argv, started);
}

} // namespace vt::cmd
