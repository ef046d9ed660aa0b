#include "console/interpreter/interpreter.h"

#include "console/command_status.h"
#include "console/interpreter/command_line.h"
#include "console/interpreter/processes.h"
#include "console/interpreter/program_search.h"
#include "console/interpreter/redirection_scope.h"
#include "console/interpreter/terminal_io.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace vt::cmd {

namespace {

constexpr std::string_view kBadCommand = "Bad command or file name";
constexpr std::string_view kSyntaxError = "Syntax error";
constexpr std::string_view kNestedTooDeep = "Batch files nested too deeply";
constexpr std::string_view kPausePrompt = "Press any key to continue . . .";
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";

// Characters that may follow "echo" directly, as in "echo." for an empty line.
constexpr std::string_view kEchoSeparators = ".:/\\[]+(";

std::string current_directory() {
    std::vector<char> buffer(4096);
    if (getcwd(buffer.data(), buffer.size()) == nullptr) return "";
    return buffer.data();
}

// The lines of a batch file; CR LF or LF ends a line, and Ctrl+Z ends the
// file as on the PC.
std::vector<std::string> read_batch_lines(const std::string& path, bool& readable) {
    std::ifstream in(path, std::ios::binary);
    readable = static_cast<bool>(in);
    std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (const std::size_t eof = content.find('\x1a'); eof != std::string::npos) content.resize(eof);
    std::vector<std::string> lines;
    std::istringstream stream(content);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// One level deeper for as long as it lives.
class Nesting {
  public:
    explicit Nesting(int& depth) : depth_(++depth) {}
    ~Nesting() { --depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

  private:
    int& depth_;
};

// A program's own status, unless it is one of the two that say the
// interpreter could not run a program.
int passed_on(int status) {
    return command_failure(status) ? command_status::failure : status;
}

} // namespace

int Interpreter::status() const {
    if (program_not_found_) return command_status::not_found;
    if (program_not_startable_) return command_status::not_startable;
    return status_;
}

const Interpreter::Builtin Interpreter::kBuiltins[] = {
    {"echo", &Interpreter::echo},           {"cls", &Interpreter::cls},
    {"pause", &Interpreter::pause},         {"call", &Interpreter::call},
    {"exit", &Interpreter::exit},           {"command", &Interpreter::command},
    {"command.com", &Interpreter::command}, {"rem", &Interpreter::rem},
};

void Interpreter::run(std::string_view line, Context context) {
    bool quiet = false;
    const std::string_view text = strip_prefix(line, quiet);
    if (text.empty()) return;
    if (context.nested) {
        run_command(text, context);
        return;
    }
    if (context.in_batch && text.front() == ':') return; // a label
    if (context.in_batch && echo_on_ && !quiet) {
        write_line("");
        write_line(current_directory() + ">" + std::string(text));
    }
    // Remarks are not parsed further: a '>' in one redirects nothing.
    if (equals_ignoring_case(split_command_word(text).word, "rem")) return;

    const auto parsed = parse_command_line(text);
    if (!parsed) {
        write_error_line(kSyntaxError);
        return;
    }
    const auto scope = RedirectionScope::open(parsed->redirections);
    if (!scope) return;
    run_command(parsed->text, context);
}

// The rest of the line is a view of the line, never a copy: each level costs
// only its own command word.
void Interpreter::run_nested(std::string_view line, Context context) {
    if (line_depth_ >= kMaxBatchDepth) {
        nested_too_deep();
        return;
    }
    const Nesting nesting(line_depth_);
    context.nested = true;
    run(line, context);
}

void Interpreter::nested_too_deep() {
    write_error_line(kNestedTooDeep);
    status_ = 1;
    exiting_ = true;
    too_deep_ = true;
}

void Interpreter::run_command(std::string_view text, Context context) {
    const auto [word, tail] = split_command_word(text);
    if (word.empty()) return;
    for (const Builtin& builtin : kBuiltins) {
        if (equals_ignoring_case(word, builtin.name)) {
            (this->*builtin.run)(tail, context);
            return;
        }
    }
    if (word.size() > 4 && equals_ignoring_case(word.substr(0, 4), "echo") &&
        kEchoSeparators.find(word[4]) != std::string_view::npos) {
        // "echo.text": the text starts after the separator.
        echo_text(text.substr(static_cast<std::size_t>(word.data() - text.data()) + 4), context);
        return;
    }
    run_external(word, tail, context);
}

void Interpreter::run_external(std::string_view word, std::string_view tail, Context context) {
    const auto program = find_program(word);
    if (!program) {
        write_error_line(kBadCommand);
        program_not_found_ = true;
        return;
    }
    if (program->batch) {
        run_batch(program->path);
        if (context.in_batch && !context.called) leave_batch_ = true;
        return;
    }
    bool started = false;
    const int status = run_program(program->path, split_arguments(tail), started);
    if (started) {
        status_ = passed_on(status);
    } else {
        write_error_line(kBadCommand);
        program_not_startable_ = true;
    }
}

void Interpreter::run_batch(const std::string& path) {
    if (batch_depth_ >= kMaxBatchDepth) {
        nested_too_deep();
        return;
    }
    const Nesting nesting(batch_depth_);
    bool readable = false;
    const std::vector<std::string> lines = read_batch_lines(path, readable);
    if (!readable) {
        write_error_line(kBadCommand);
        program_not_startable_ = true;
        return;
    }
    for (const std::string& line : lines) {
        run(line, Context{true, false});
        if (exiting_) return;
        if (leave_batch_) {
            leave_batch_ = false;
            return;
        }
    }
}

void Interpreter::run_shell() {
    status_ = passed_on(run_interactive_shell());
}

void Interpreter::echo(std::string_view tail, Context context) {
    const std::string_view setting = trim(tail);
    if (setting.empty()) {
        write_line(echo_on_ ? "ECHO is on" : "ECHO is off");
    } else if (equals_ignoring_case(setting, "on")) {
        echo_on_ = true;
    } else if (equals_ignoring_case(setting, "off")) {
        echo_on_ = false;
    } else {
        echo_text(tail, context);
    }
}

// The text after the one character that separates it from the command word.
void Interpreter::echo_text(std::string_view tail, Context) {
    write_line(tail.empty() ? tail : tail.substr(1));
}

void Interpreter::cls(std::string_view, Context) {
    write_out(kClearScreen);
}

void Interpreter::pause(std::string_view, Context) {
    prompt_for_one_key(kPausePrompt);
    write_line("");
}

void Interpreter::call(std::string_view tail, Context context) {
    run_nested(tail, Context{context.in_batch, true});
}

void Interpreter::exit(std::string_view, Context) {
    exiting_ = true;
}

void Interpreter::rem(std::string_view, Context) {}

// "command" alone opens an interactive shell; "command /C line" runs the line.
void Interpreter::command(std::string_view tail, Context context) {
    const std::string_view args = trim(tail);
    if (args.size() >= 2 && args[0] == '/' && (args[1] == 'c' || args[1] == 'C')) {
        const bool echo_was_on = echo_on_;
        echo_on_ = true;
        run_nested(args.substr(2), Context{false, context.called});
        echo_on_ = echo_was_on;
        // exit ends the line's own run; nesting too deep ends them all.
        exiting_ = too_deep_;
        return;
    }
    run_shell();
}

} // namespace vt::cmd
