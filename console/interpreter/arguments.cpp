/*
 * Sorts the arguments into a line to run, an interactive shell, a question or a mistake, and
 * answers the last two. Reading writes nothing; the answering function takes its result and
 * returns 0 for an answered question, 1 when standard output failed and 2 for a mistake. Lines and
 * shells are the caller's to run: passed to the answering function, they would be reported as
 * mistakes.
 */
#include "console/interpreter/arguments.h"

#include "console/interpreter/command_line.h"

#include <cstdio>
#include <string_view>

namespace vt::cmd {

namespace {

constexpr std::string_view kUsage =
    "Usage: velotar-cmd [/C line | -h | --help | --version]\n"
    "\n"
    "The command interpreter VELO-TAR runs its batch files with.\n"
    "\n"
    "  /C line        run the line and exit with the status of the last program:\n"
    "                 a batch file, a built-in (echo, cls, pause, call, rem, exit,\n"
    "                 command) or a program, found case-insensitively in the\n"
    "                 current directory and then along PATH; >, >> and < redirect,\n"
    "                 and Nul is /dev/null\n"
    "  (no argument)  an interactive shell: $SHELL, else /bin/sh\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Manual: man velotar-cmd\n";

// VELOTAR_VERSION has to be a string literal, since it is joined to its neighbours at compile
// time.
constexpr std::string_view kVersion = "velotar-cmd (VELO-TAR) " VELOTAR_VERSION "\n";

// Flushing here brings out a write error, such as a full disk, while it can still change the exit
// code.
bool write_all(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
           std::fflush(stream) == 0;
}

} // namespace

Invocation read_invocation(int count, const char* const* args) {
    using Kind = Invocation::Kind;
    if (count <= 0) return {Kind::interactive, {}, {}};
    const std::string_view first = args[0];
    if (first.size() >= 2 && equals_ignoring_case(first.substr(0, 2), "/c")) {
        // "/C line" as one or more arguments, or "/Cline" as the PC also took it.
        std::string line(first.substr(2));
        // Arguments are joined by single blanks, none in front: "/C" "echo" "hi" and "/Cecho" "hi"
        // both give "echo hi".
        for (int i = 1; i < count; ++i) {
            if (!line.empty()) line.push_back(' ');
            line.append(args[i]);
        }
        return {Kind::run_line, line, {}};
    }
    const bool question =
        first == "-h" || first == "--help" || first == "/?" || first == "--version";
    // A question takes nothing after it: then what follows is the mistake.
    if (question && count > 1) return {Kind::wrong_usage, {}, args[1]};
    // Only the first argument is reported, whatever follows it.
    if (!question) return {Kind::wrong_usage, {}, args[0]};
    return {first == "--version" ? Kind::show_version : Kind::show_help, {}, {}};
}

int answer_invocation(const Invocation& invocation) {
    switch (invocation.kind) {
    case Invocation::Kind::show_help:
        return write_all(stdout, kUsage) ? 0 : 1;
    case Invocation::Kind::show_version:
        return write_all(stdout, kVersion) ? 0 : 1;
    default:
        break;
    }
    std::fprintf(stderr, "velotar-cmd: unexpected argument '%s'\n\n",
                 invocation.wrong_argument.c_str());
    write_all(stderr, kUsage);
    return 2;
}

} // namespace vt::cmd
