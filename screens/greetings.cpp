#include "screens/greetings.h"

#include "effects/led_animation.h"
#include "effects/screen_wipe.h"
#include "screens/source_size.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace vt {

namespace {

// The name in block letters, as drawn on rows 5 to 9 from column 1. '#' stands
// for the upper half block (byte 223); every run of it ends in one '\', the
// slanted shadow. "Version 2.2" and "(Final)" stand beside rows 2 and 4.
constexpr std::string_view kBlockLetters[] = {
    R"(     #\    #\ #####\ #\     #####\      ####\ #####\ #####\)",
    R"(       #\  #\ #\     #\     #\  #\       #\   #\  #\ #\  #\  Version 2.2)",
    R"(       #\ #\  ####\  #\     #\  #\ ###\  #\   #####\ #####\)",
    R"(       #\#\   #\     #\     #\  #\       #\   #\  #\ #\  #\    (Final) )",
    R"(       ##\    #####\ #####\ #####\       #\   #\  #\ #\ #\)",
};
static_assert(kBlockLetters[0].size() == 59 && kBlockLetters[1].size() == 72 &&
              kBlockLetters[2].size() == 59 && kBlockLetters[3].size() == 71 &&
              kBlockLetters[4].size() == 58);

constexpr char kHalfBlock = '\xDF';

constexpr std::string_view kLanguageNote = "       Programmed in C++ (ISO C++20)";
constexpr std::string_view kProgrammer = "       Made by VELO-TAR developers N0CALL";
constexpr std::string_view kContact1 =
    "       Please report problems by   E-mail     : velotar-dev@example.org";
constexpr std::string_view kContact2 =
    "                                   Packet mail: pr@example.org";
static_assert(kLanguageNote.size() == 36 && kProgrammer.size() == 41);
static_assert(kContact1.size() == 71 && kContact2.size() == 62);

// The greeted stations carry the placeholder call sign, never a real one.
constexpr std::string_view kGreetings[] = {
    "       Greets  N0CALL  Alice     sysop of the local mailbox",
    "               N0CALL  Bob       keeper of the hilltop digipeater",
    "               N0CALL  Carol     node operator and patient tester",
    "               and everyone else on the air.  73!",
};

// Rows 11 and onward start their text at column 8.
constexpr std::string_view kIndent = "       ";
constexpr std::size_t kSourceNoteLength = 67;

std::string block_row(std::string_view pattern) {
    std::string row(pattern);
    std::replace(row.begin(), row.end(), '#', kHalfBlock);
    return row;
}

// The size of the program's own source, counted when it was built.
std::string source_size_note() {
    std::string note(kIndent);
    note += "The source of this program: " + std::to_string(kSourceLines) + " lines, " +
            std::to_string(kSourceBytes) + " bytes.";
    note.resize(kSourceNoteLength, ' ');
    return note;
}

} // namespace

void show_greetings(Console& console, const MenuConfig& config, SharedFlags& flags) {
    wipe_screen(console, config, flags);

    console.console_color(14, 0);
    console.console_locate(5, 1);
    for (std::string_view pattern : kBlockLetters) console.console_print(block_row(pattern));

    console.console_color(15, 0);
    console.console_print("");
    console.console_print(source_size_note());
    console.console_print(kLanguageNote);
    console.console_print("");
    console.console_print(kProgrammer);

    console.console_color(3, 0);
    console.console_print("");
    console.console_print(kContact1);
    console.console_print(kContact2);

    console.console_color(7, 0);
    console.console_print("");
    for (std::string_view line : kGreetings) console.console_print(line);
    console.console_print("");

    flags.led_until_escape = true;
    play_led_animation(console, config, flags);
    wipe_screen(console, config, flags);
}

} // namespace vt
