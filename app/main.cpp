// The program on a Unix terminal: the terminal session provides the screen,
// keyboard, clock and keyboard lights, a pseudo-terminal runs the commands.
#include "app/application.h"
#include "console/commands/pty_command_runner.h"
#include "console/terminal/session.h"

#include <clocale>

int main() {
    // Only the character set comes from the locale: numbers in the program's
    // files are read and written the same way everywhere.
    std::setlocale(LC_CTYPE, "");
    vt::TerminalSession session;
    vt::PtyCommandRunner commands(session.display(), session.keys(), session.input_fd(),
                                  vt::default_interpreter_path());
    vt::App app(
        vt::Platform{session.clock(), session.keys(), session.display(), session.leds(), commands});
    return app.run();
}
