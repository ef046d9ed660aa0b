// What the surroundings of a terminal change in how it is drawn on.
#include "console/terminal/capabilities.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace vt::testing {
namespace {

// Colour erase is expected to go inside either multiplexer. The colour depth differs: a COLORTERM
// of truecolor counts inside tmux, but inside screen it is taken as inherited and the depth stays
// at sixteen.
TEST(Capabilities, MultiplexersGetWhatTheyPassOn) {
    const struct {
        const char* name;
        TerminalSurroundings around;
        bool erase;
        ColorDepth colors;
    } cases[] = {
        {"a plain terminal", {}, true, ColorDepth::sixteen},
        {"a plain terminal claiming 24-bit colour",
         {false, false, "truecolor"},
         true,
         ColorDepth::truecolor},
        {"24bit is the other spelling", {false, false, "24bit"}, true, ColorDepth::truecolor},
        {"inside tmux", {true, false, ""}, false, ColorDepth::sixteen},
        {"inside tmux, which passes 24-bit colour on",
         {true, false, "truecolor"},
         false,
         ColorDepth::truecolor},
        {"inside screen", {false, true, ""}, false, ColorDepth::sixteen},
        {"inside screen with an inherited COLORTERM",
         {false, true, "truecolor"},
         false,
         ColorDepth::sixteen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, because the adaptation changes it in place.
        TerminalCapabilities caps = xterm_capabilities();
        adapt_to_surroundings(caps, c.around);
        EXPECT_EQ(caps.back_color_erase, c.erase);
        EXPECT_EQ(caps.colors, c.colors);
    }
}

// What the terminfo entry of a TERM gives, found in a child process: the
// entry is loaded once per process.
std::string drawn_on(const std::string& term) {
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        // Set after the fork, so the test process keeps its own environment.
        setenv("TERM", term.c_str(), 1);
        // Each of these could change the result when the tests themselves run inside a multiplexer
        // or a 24-bit colour terminal.
        for (const char* name : {"TMUX", "STY", "COLORTERM"}) unsetenv(name);
        const TerminalCapabilities caps = capabilities_from_environment(true);
        const char* colors = caps.colors == ColorDepth::eight     ? "8 colours"
                             : caps.colors == ColorDepth::sixteen ? "16 colours"
                                                                  : "24-bit colour";
        // Erasing is named when present, but the newline glitch when absent, so an entry without
        // colour erase and with the glitch, such as vt100, reads just "8 colours".
        const std::string text = std::string(colors) +
                                 (caps.back_color_erase ? ", erasing in colour" : "") +
                                 (caps.eat_newline_glitch ? "" : ", wrapping at once");
        (void)!write(out[1], text.data(), text.size());
        // Keeps the child from returning into the test runner and running the remaining tests a
        // second time.
        _exit(0);
    }
    // The read loop below ends only when no write end is left open, the parent's own included.
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    waitpid(child, nullptr, 0);
    return text;
}

// The results rest on the terminfo entries installed on the machine. An entry with 256 colours is
// still expected to be drawn on with 16, and ansi is the one case here without the newline glitch.
TEST(Capabilities, TheTerminfoEntrysColoursAndErasingAreUsed) {
    const struct {
        const char* term;
        const char* drawn;
    } cases[] = {
        {"xterm-16color", "16 colours, erasing in colour"},
        {"rxvt-16color", "16 colours, erasing in colour"},
        {"xterm-256color", "16 colours, erasing in colour"},
        {"xterm", "8 colours, erasing in colour"},
        {"linux", "8 colours, erasing in colour"},
        {"screen", "8 colours"},
        {"vt100", "8 colours"},
        {"ansi", "8 colours, wrapping at once"},
    };
    for (const auto& c : cases) EXPECT_EQ(drawn_on(c.term), c.drawn) << c.term;
}

} // namespace
} // namespace vt::testing
