#pragma once
// The command interpreter: runs one command line, or a batch file line by
// line, with the PC interpreter's built-in commands (echo, cls, pause, call,
// rem, exit, command) and its redirections; everything else is a program
// found by name and started with the rest of the line as its arguments.

#include <string>
#include <string_view>

namespace vt::cmd {

// How deep batch files may run inside one another (through call, or started
// from a batch file without it), and how deep lines within one line (call,
// command /C). A run that goes deeper ends with a message.
inline constexpr int kMaxBatchDepth = 64;

class Interpreter {
  public:
    // Runs one line as given after /C.
    void run_line(std::string_view line) { run(line, Context{}); }
    void run_shell();
    // The exit status of the run: 127 when any line named a program that
    // could not be found, else 126 when one was found but could not be
    // started, whatever ran after it; else the status of the last program
    // run (0 when none ran), its own 126 or 127 given as 1.
    int status() const;

  private:
    struct Context {
        bool in_batch = false;
        bool called = false; // the line came through "call"
        // The rest of a line whose redirections have been taken (after call
        // or command /C): run as it stands, not parsed or echoed again.
        bool nested = false;
    };
    struct Builtin {
        std::string_view name;
        void (Interpreter::*run)(std::string_view tail, Context context);
    };
    static const Builtin kBuiltins[];

    void run(std::string_view line, Context context);
    void run_nested(std::string_view line, Context context);
    void nested_too_deep();
    void run_command(std::string_view text, Context context);
    void run_external(std::string_view word, std::string_view tail, Context context);
    void run_batch(const std::string& path);

    void echo(std::string_view tail, Context context);
    void echo_text(std::string_view tail, Context context);
    void cls(std::string_view tail, Context context);
    void pause(std::string_view tail, Context context);
    void call(std::string_view tail, Context context);
    void exit(std::string_view tail, Context context);
    void rem(std::string_view tail, Context context);
    void command(std::string_view tail, Context context);

    bool echo_on_ = true;
    bool exiting_ = false;
    bool too_deep_ = false; // nesting went too deep: everything ends
    // Batch files running inside one another now, and lines run within
    // lines; a file that starts itself, or a line of a million calls, would
    // nest until the stack runs out, so both depths are bounded.
    int batch_depth_ = 0;
    int line_depth_ = 0;
    // A batch file started without call ends the batch file that started it.
    bool leave_batch_ = false;
    int status_ = 0;
    bool program_not_found_ = false;
    bool program_not_startable_ = false;
};

} // namespace vt::cmd
