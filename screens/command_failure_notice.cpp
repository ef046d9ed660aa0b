#include "screens/command_failure_notice.h"

#include "console/cp437.h"
#include "console/numbers.h"
#include "console/screen_model.h"

namespace vt {

namespace {

constexpr int kNoticeRow = kRows;
constexpr std::string_view kPressAKey = " - press a key";
// Stands for the start of a name too long for the row.
constexpr std::string_view kCut = "...";

std::string_view what_happened(CommandFailure failure) {
    switch (failure) {
    case CommandFailure::program_not_found:
        return "was not found";
    case CommandFailure::program_not_startable:
        return "could not be started";
    }
    return "";
}

// A file name as the PC shows it: read as UTF-8, each character by its code
// page 437 byte, '?' for what the PC has no character for, a broken sequence
// or a control code.
std::string shown_name(std::string_view name) {
    std::string out;
    while (!name.empty()) {
        char32_t cp = 0;
        const int n = decode_utf8(name, cp);
        const auto byte = n > 0 && cp >= 0x20 && cp != 0x7f ? unicode_to_cp437(cp) : std::nullopt;
        out.push_back(static_cast<char>(byte.value_or('?')));
        name.remove_prefix(n > 0 ? static_cast<std::size_t>(n) : 1);
    }
    return out;
}

void show_notice(Console& console, const MenuConfig& config, const std::string& text) {
    // The whole row, so that nothing the command left there reads as part of
    // the notice; written without a line end, which would scroll.
    std::string row = text;
    row.resize(kCols, ' ');
    console.console_color(to_whole(config.fkey_fg), to_whole(config.fkey_bg));
    console.console_locate(kNoticeRow, 1);
    console.console_print_inline(row);
    console.console_locate(kNoticeRow, static_cast<int>(text.size()) + 1);
    while (console.poll_key().empty()) console.wait_for_input();
}

} // namespace

std::string command_failure_text(std::string_view script, CommandFailure failure) {
    // The script names are short: the text always fits with room for the
    // cursor behind it.
    std::string text(script);
    text += ": a program ";
    text += what_happened(failure);
    text += kPressAKey;
    return text;
}

std::string interpreter_failure_text(std::string_view program, CommandFailure failure) {
    const std::string name = shown_name(program);
    std::string tail = ": the interpreter ";
    tail += what_happened(failure);
    tail += kPressAKey;
    // A name too long keeps its end, where the program's own name is; the
    // cursor has the last column.
    const std::size_t room = kCols - 1 - tail.size();
    if (name.size() > room)
        return std::string(kCut) + name.substr(name.size() - (room - kCut.size())) + tail;
    return name + tail;
}

void show_command_failure(Console& console, const MenuConfig& config, std::string_view script,
                          CommandFailure failure) {
    show_notice(console, config, command_failure_text(script, failure));
}

void show_interpreter_failure(Console& console, const MenuConfig& config, std::string_view program,
                              CommandFailure failure) {
    show_notice(console, config, interpreter_failure_text(program, failure));
}

} // namespace vt
