/*
 * Takes a command line apart by plain string scanning, with space and tab as the only blanks.
 * parse_command_line separates text from redirections, and split_command_word and split_arguments
 * then divide such text further. Functions that return string_view point into the caller's
 * characters, which must outlive the result; CommandLine and the argument list hold copies.
 */
#include "console/interpreter/command_line.h"

#include <cctype>
#include <unordered_map>

namespace vt::cmd {

namespace {

// Characters that end a redirection's file name.
bool ends_file_name(char c) {
    // '|' ends a name but is otherwise ordinary text: "a >b|c" gives target "b" and text "a |c".
    return is_blank(c) || c == '<' || c == '>' || c == '|';
}

char lower(char c) {
    // tolower is undefined for negative values, which a plain char above 0x7F may have.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    // The size test comes first because the subtraction would wrap around for a suffix longer than
    // the text.
    return text.size() >= suffix.size() &&
           equals_ignoring_case(text.substr(text.size() - suffix.size()), suffix);
}

std::string_view strip_prefix(std::string_view line, bool& quiet) {
    quiet = false;
    // Repeated prefixes go too, blanks between them included: "@ @cls" leaves "cls".
    for (;;) {
        while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
        if (line.empty() || line.front() != '@') return line;
        quiet = true;
        line.remove_prefix(1);
    }
}

std::optional<CommandLine> parse_command_line(std::string_view line) {
    using Kind = Redirection::Kind;
    CommandLine parsed;
    // Interpreter::run has already stripped the line it passes, so there parsed.quiet stays false
    // and its own flag counts.
    line = strip_prefix(line, parsed.quiet);
    // Where each target of each kind is listed, so that a line of a million
    // redirections to one file costs one entry and one open.
    std::unordered_map<std::string_view, std::size_t> listed[3];
    std::optional<std::size_t> last_output;
    std::optional<std::size_t> last_input;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c != '>' && c != '<') {
            parsed.text.push_back(c);
            ++i;
            continue;
        }
        Kind kind = Kind::input;
        ++i;
        if (c == '>') {
            kind = Kind::output;
            if (i < line.size() && line[i] == '>') {
                kind = Kind::append;
                ++i;
            }
        }
        while (i < line.size() && is_blank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !ends_file_name(line[i])) ++i;
        const std::string_view target = line.substr(start, i - start);
        // Also catches ">>>b": the third '>' ends the name before it begins.
        if (target.empty()) return std::nullopt;
        // A repeated target keeps its first index, so ">a >b >a" lists a and b and leaves a in
        // force. Targets are compared with case, and the array needs one map per Kind.
        const auto [at, fresh] =
            listed[static_cast<int>(kind)].try_emplace(target, parsed.redirections.size());
        if (fresh) parsed.redirections.push_back({kind, std::string(target)});
        (kind == Kind::input ? last_input : last_output) = at->second;
    }
    // Output and append share one handle, so at most one of them is in force, beside at most one
    // input.
    if (last_output) parsed.redirections[*last_output].in_force = true;
    if (last_input) parsed.redirections[*last_input].in_force = true;
    return parsed;
}

CommandWord split_command_word(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    std::size_t end = 0;
    while (end < text.size() && !is_blank(text[end])) ++end;
    // The tail keeps its blanks because echo_text drops just one character: "echo  hi" prints "
    // hi".
    return {text.substr(0, end), text.substr(end)};
}

std::vector<std::string> split_arguments(std::string_view tail) {
    std::vector<std::string> args;
    std::size_t i = 0;
    while (i < tail.size()) {
        while (i < tail.size() && is_blank(tail[i])) ++i;
        const std::size_t start = i;
        while (i < tail.size() && !is_blank(tail[i])) ++i;
        // Blanks at the end of the tail leave nothing to take, and must not add an empty argument.
        if (i > start) args.emplace_back(tail.substr(start, i - start));
    }
    return args;
}

} // namespace vt::cmd
