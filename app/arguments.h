#pragma once
// The program's command line. It takes no arguments: it works on the two
// files in the current directory. Any argument is a question (--help,
// --version) or a mistake, and is answered without touching the terminal or
// the files.

#include <optional>
#include <string_view>

namespace vt {

enum class ArgumentsAction {
    run,          // no arguments: start the menu
    show_help,    // -h or --help: the usage on standard output, exit 0
    show_version, // --version: name and version on standard output, exit 0
    wrong_usage,  // anything else: the usage on standard error, exit 2
};

// args: argv[1] to argv[argc - 1].
ArgumentsAction read_arguments(int count, const char* const* args);

std::string_view usage_text();
std::string_view version_text();

// Answers the command line: none when the menu is to start, else the exit
// code after the answer has been written (1 when it could not be written).
std::optional<int> answer_arguments(int argc, const char* const* argv);

} // namespace vt
