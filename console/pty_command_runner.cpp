/*
 * Stores the display, keys, input descriptor and interpreter path given for running commands, and
 * supplies a default interpreter name that has no folder in it.
 */
#include "console/pty_command_runner.h"

#include <utility>

namespace vt {

PtyCommandRunner::PtyCommandRunner(Display& display, KeySource& keys, int input_fd,
                                   std::string interpreter_path)
    : display_(display), keys_(keys), input_fd_(input_fd),
      interpreter_path_(std::move(interpreter_path)) {}

void PtyCommandRunner::run(const std::string& line, ScreenModel& model) {
    (void)line;
    (void)model;
}

std::string default_interpreter_path() {
    return "velotar-cmd";
}

} // namespace vt
