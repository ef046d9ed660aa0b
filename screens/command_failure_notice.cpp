#include "screens/command_failure_notice.h"

#include "console/numbers.h"
#include "console/screen_model.h"

namespace vt {

namespace {

constexpr int kNoticeRow = kRows;

std::string_view what_happened(CommandFailure failure) {
    switch (failure) {
    case CommandFailure::program_not_found:
        return "was not found";
    case CommandFailure::program_not_startable:
        return "could not be started";
    }
    return "";
}

} // namespace

std::string command_failure_text(std::string_view script, CommandFailure failure) {
    std::string text(script);
    text += ": a program ";
    text += what_happened(failure);
    text += " - press a key";
    return text;
}

void show_command_failure(Console& console, const MenuConfig& config, std::string_view script,
                          CommandFailure failure) {
    const std::string text = command_failure_text(script, failure);
    // The whole row, so that nothing the command left there reads as part of
    // the notice; written without a line end, which would scroll.
    // The script names are short: the text always fits with room for the
    // cursor behind it.
    std::string row = text;
    row.resize(kCols, ' ');
    console.console_color(to_whole(config.fkey_fg), to_whole(config.fkey_bg));
    console.console_locate(kNoticeRow, 1);
    console.console_print_inline(row);
    console.console_locate(kNoticeRow, static_cast<int>(text.size()) + 1);
    while (console.poll_key().empty()) console.wait_for_input();
}

} // namespace vt
