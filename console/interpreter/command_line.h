#pragma once
// How the interpreter reads one command line: the leading '@' that keeps it
// from being echoed, the redirections of its output and input, the command
// word and the rest of the line. Nothing here runs anything.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::cmd {

struct Redirection {
    enum class Kind { output, append, input };
    Kind kind;
    std::string target; // as written; "nul" in any case is the null device
    // The last one for its handle: the file the command gets. The others are
    // opened only for what opening does (create, empty, or be found).
    bool in_force = false;
};

struct CommandLine {
    bool quiet = false; // began with '@'
    std::string text;   // the line without '@' and redirections
    std::vector<Redirection> redirections;
};

// Splits off the '@' prefix and every "> file", ">> file" and "< file", in
// the order written. One written again later on the line is listed once,
// where it first stands: opening the same file the same way again would
// change nothing. None when a redirection names no file.
std::optional<CommandLine> parse_command_line(std::string_view line);

// The line without its '@' prefix and leading blanks.
std::string_view strip_prefix(std::string_view line, bool& quiet);

// The command word (up to the first blank) and everything after it, the
// separating blank included.
struct CommandWord {
    std::string_view word;
    std::string_view tail;
};
CommandWord split_command_word(std::string_view text);

// The arguments of a program: the tail split at blanks, as the PC handed
// them over. No quoting: every character of a parameter stays in its argument.
std::vector<std::string> split_arguments(std::string_view tail);

bool is_blank(char c);
std::string_view trim(std::string_view text);
bool equals_ignoring_case(std::string_view a, std::string_view b);
bool ends_with_ignoring_case(std::string_view text, std::string_view suffix);

} // namespace vt::cmd
