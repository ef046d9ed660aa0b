/*
 * Draws both status panels from one routine, fed by a constant layout for each panel, and their
 * values from a second routine. Both take their rows and columns from the shared panel geometry,
 * which keeps labels and values aligned. Drawing a frame leaves the value cells alone, so either
 * part can be redrawn without the other. Labels and values are matched only by their position, top
 * to bottom.
 */
#include "screens/status_panels.h"

#include "console/numbers.h"
#include "screens/panel_geometry.h"

#include <string>
#include <string_view>

namespace vt {

namespace {

// Where a panel lies and what it says; the two panels differ only in these.
struct PanelLayout {
    PanelColumns columns;
    std::string_view heading; // as wide as the inner columns
    std::string_view labels[kParameterRowCount];
};

constexpr PanelLayout kPctnc{
    kPctncColumns,
    "        \xFA PCTNC Status \xFA         ",
    {"COM-poort", "IRQ set", "BAUD-rate CPU->CPU", "TFPCX Interupt", "Terminal mode"}};
constexpr PanelLayout kTfpcx{
    kTfpcxColumns,
    "         \xFA TFPCX Status \xFA         ",
    {"COM-poort", "BAUD-rate sending", "Buffers", "Channels", "TFPCX.INI loaded"}};
// The inner width is 37 - 3 - 1 = 33 for PCTNC and 76 - 41 - 1 = 34 for TFPCX. The horizontal
// rules take their length from the heading, so this check also keeps them between the side frames.
static_assert(kPctnc.heading.size() == kPctncColumns.right - kPctncColumns.left - 1 &&
              kTfpcx.heading.size() == kTfpcxColumns.right - kTfpcxColumns.left - 1);

// Rule rows are the odd rows 5 to 13: one below the heading and one between each pair of parameter
// rows. The bottom line on row 15 is drawn separately.
constexpr int kFirstRuleRow = kFirstParameterRow - 1;

constexpr char kVertical = '\xB3';
constexpr char kHorizontal = '\xC4';

void put(Console& console, int row, int col, std::string_view text) {
    console.console_locate(row, col);
    console.console_print(text);
}

void draw_panel(Console& console, const MenuConfig& config, const PanelLayout& layout) {
    const PanelColumns& p = layout.columns;
    // Each colour becomes a whole number where it is first used, so a bad one
    // fails at the write that needs it, as on the PC.
    const int text = to_whole(config.status_text_color);
    const int frame1 = to_whole(config.frame_color_1);
    // Parentheses again select the count-and-character form, here one line character for each
    // column of the heading.
    const std::string rule(layout.heading.size(), kHorizontal);

    console.console_color(text, frame1);
    put(console, kPanelTopRow, p.left + 1, layout.heading);
    console.console_color(frame1, 0);
    put(console, kPanelBottomRow, p.left + 1, rule);
    for (int r = kFirstParameterRow; r <= kLastParameterRow; r += kParameterRowStep) {
        console.console_color(frame1, 0);
        // The length is given because kVertical is a single char with no terminating zero.
        put(console, r, p.left, std::string_view(&kVertical, 1));
    }
    for (int r = kFirstParameterRow; r <= kLastParameterRow; r += kParameterRowStep) {
        console.console_color(frame1, 0);
        put(console, r, p.right, std::string_view(&kVertical, 1));
    }
    // The rule rows get tee pieces in the side frames, so that the rules drawn later between them
    // join up.
    for (int r = kFirstRuleRow; r < kLastParameterRow; r += kParameterRowStep) {
        console.console_color(frame1, 0);
        put(console, r, p.left, "\xC3");
    }
    for (int r = kFirstRuleRow; r < kLastParameterRow; r += kParameterRowStep) {
        console.console_color(frame1, 0);
        put(console, r, p.right, "\xB4");
    }
    // Converted only now: if this colour is bad, the heading, bottom line and sides are already on
    // the screen.
    const int frame2 = to_whole(config.frame_color_2);
    for (int r = kFirstRuleRow; r < kLastParameterRow; r += kParameterRowStep) {
        console.console_color(frame2, 0);
        put(console, r, p.left + 1, rule);
    }
    // The divider stands on the parameter rows only; the rules between them run across its column
    // unbroken.
    for (int r = kFirstParameterRow; r <= kLastParameterRow; r += kParameterRowStep) {
        console.console_color(frame2, 0);
        put(console, r, p.divider, std::string_view(&kVertical, 1));
    }
    // The loops above left the second frame colour set, and the corners belong to the outer frame.
    console.console_color(frame1, 0);
    put(console, kPanelTopRow, p.left, "\xD5");
    put(console, kPanelTopRow, p.right, "\xB8");
    put(console, kPanelBottomRow, p.left, "\xC0");
    put(console, kPanelBottomRow, p.right, "\xD9");
    console.console_color(to_whole(config.label_color), 0);
    for (int i = 0; i < kParameterRowCount; ++i)
        put(console, parameter_row(i), p.label, layout.labels[i]);
}

// Nothing is erased first: a value covers the one before it only as far as its own length, so
// trailing blanks count. The array type fixes the number of values at one for each parameter row.
void draw_values(Console& console, int col, const std::string_view (&values)[kParameterRowCount]) {
    console.console_color(15, 0);
    for (int i = 0; i < kParameterRowCount; ++i) put(console, parameter_row(i), col, values[i]);
}

} // namespace

void draw_pctnc_panel(Console& console, const MenuConfig& config) {
    draw_panel(console, config, kPctnc);
}

void draw_tfpcx_panel(Console& console, const MenuConfig& config) {
    draw_panel(console, config, kTfpcx);
}

void draw_pctnc_values(Console& console, const DriverSettings& s) {
    // The order must follow the labels in kPctnc. The fourth row, "TFPCX Interupt", has no setting
    // behind it here and shows a fixed word.
    const std::string_view values[kParameterRowCount] = {s.pctnc_com, s.pctnc_irq, s.pctnc_baud,
                                                         "AUTO", s.terminal_mode};
    draw_values(console, kPctncColumns.value, values);
}

void draw_tfpcx_values(Console& console, const DriverSettings& s) {
    // Same order as the labels in kTfpcx; the views are used only within this call, while the
    // settings they refer to exist.
    const std::string_view values[kParameterRowCount] = {s.tfpcx_com, s.tfpcx_baud, s.tfpcx_buffers,
                                                         s.tfpcx_channels, s.tfpcx_ini};
    draw_values(console, kTfpcxColumns.value, values);
}

} // namespace vt
