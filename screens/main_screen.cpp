/*
 * Draws the title bar and the two alternative bars of row 23 straight to the console, keeping no
 * state of its own. The row 23 bars are tables of text pieces with fixed columns, which one helper
 * writes in the colour set just before. The title bar also changes the text window, and leaves row
 * 1 outside it.
 */
#include "screens/main_screen.h"

#include "console/numbers.h"

#include <string_view>

namespace vt {

namespace {

// " VELO-TAR v2.2 (Final)", 9 blanks, the author credit between two 250 marks,
// 8 blanks, the year-and-maker credit: 76 characters, columns 2 to 77.
constexpr std::string_view kTitleText = " VELO-TAR v2.2 (Final)         "
                                        "\xFA VELO-TAR team \xFA"
                                        "        "
                                        "2026 VELO-TAR devs. ";
// The text starts at column 2, so 76 characters end at column 77, just before the right side mark
// at 78.
static_assert(kTitleText.size() == 76);

struct Label {
    int col;
    std::string_view text;
};

// Keys stand 13 columns apart, each as letter, number and description side by side: F at 14, 2 at
// 15, "Set TFPCX " from 16. F10 has two digits, so its description starts at 69 instead of 68.
constexpr Label kKeyLetters[] = {{1, "F"}, {14, "F"}, {27, "F"}, {40, "F"}, {53, "F"}, {66, "F"}};
constexpr Label kKeyNumbers[] = {{2, "1"}, {15, "2"}, {28, "3"}, {41, "5"}, {54, "8"}, {67, "10"}};
constexpr Label kKeyDescriptions[] = {{3, "Set PCTNC "},  {16, "Set TFPCX "}, {29, "DOS Shell "},
                                      {42, "Start TNC "}, {55, "Greetings "}, {69, "Quit PCTNC "}};

// Together with the descriptions these fill columns 1 to 78 without a gap: "UP/DOWN" ends at 7, "
// Move.. " runs from 8 to 15, and the next key starts at 16. A text that changes length moves
// every column after it.
constexpr Label kHelpKeys[] = {{1, "UP/DOWN"}, {16, "  LEFT/RIGHT"}, {38, "  F10"}, {57, "  ESC"}};
constexpr Label kHelpDescriptions[] = {
    {8, " Move.. "}, {28, " Change.. "}, {43, " Save changes "}, {62, " Oeps! Go back.. "}};

constexpr int kBarRow = 23;

template <std::size_t N> void write_row(Console& console, int row, const Label (&labels)[N]) {
    for (const Label& l : labels) {
        console.console_locate(row, l.col);
        console.console_print(l.text);
    }
}

} // namespace

void draw_title_bar(Console& console, const MenuConfig& config) {
    const int fg = to_whole(config.title_fg);
    const int bg = to_whole(config.title_bg);
    // An earlier call leaves row 1 outside the window, so the window is widened before the bar is
    // drawn again.
    console.console_text_window(1, 25);
    console.console_color(fg, bg);
    console.console_locate(1, 2);
    console.console_print(kTitleText);
    console.console_color(bg, 0);
    console.console_locate(1, 1);
    console.console_print("\xB3");
    console.console_color(bg, 0);
    console.console_locate(1, 78);
    console.console_print("\xB3");
    console.console_locate(2, 78);
    // Still in the bar's background colour, the corner continues the right side mark downwards and
    // runs to column 80.
    console.console_print("\xC0\xC4\xC4");
    console.console_text_window(2, 25);
}

void draw_key_bar(Console& console, const MenuConfig& config) {
    console.console_color(7, 0);
    write_row(console, kBarRow, kKeyLetters);
    write_row(console, kBarRow, kKeyNumbers);
    console.console_color(to_whole(config.fkey_fg), to_whole(config.fkey_bg));
    write_row(console, kBarRow, kKeyDescriptions);
}

void draw_help_bar(Console& console, const MenuConfig& config) {
    console.console_color(7, 0);
    write_row(console, kBarRow, kHelpKeys);
    console.console_color(to_whole(config.fkey_fg), to_whole(config.fkey_bg));
    write_row(console, kBarRow, kHelpDescriptions);
}

} // namespace vt
