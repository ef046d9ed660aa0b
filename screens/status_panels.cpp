#include "screens/status_panels.h"

#include "console/numbers.h"

#include <string>
#include <string_view>

namespace vt {

namespace {

// Where a panel lies and what it says; the two panels differ only in these.
struct PanelLayout {
    int left;    // left frame column
    int right;   // right frame column
    int divider; // vertical inner rule
    int label_col;
    std::string_view heading; // as wide as the inner columns
    std::string_view labels[5];
};

constexpr PanelLayout kPctnc{
    3,
    37,
    25,
    5,
    "        \xFA PCTNC Status \xFA         ",
    {"COM-poort", "IRQ set", "BAUD-rate CPU->CPU", "TFPCX Interupt", "Terminal mode"}};
constexpr PanelLayout kTfpcx{
    41,
    76,
    64,
    43,
    "         \xFA TFPCX Status \xFA         ",
    {"COM-poort", "BAUD-rate sending", "Buffers", "Channels", "TFPCX.INI loaded"}};
static_assert(kPctnc.heading.size() == 33 && kTfpcx.heading.size() == 34);

constexpr int kTop = 4;
constexpr int kBottom = 15;
constexpr int kFirstLabelRow = 6;
constexpr int kFirstRuleRow = 5;
constexpr int kLastRow = 14;

constexpr char kVertical = '\xB3';
constexpr char kHorizontal = '\xC4';

void put(Console& console, int row, int col, std::string_view text) {
    console.console_locate(row, col);
    console.console_print(text);
}

void draw_panel(Console& console, const MenuConfig& config, const PanelLayout& p) {
    // Each colour becomes a whole number where it is first used, so a bad one
    // fails at the write that needs it, as on the PC.
    const int text = to_whole(config.status_text_color);
    const int frame1 = to_whole(config.frame_color_1);
    const std::string rule(p.heading.size(), kHorizontal);

    console.console_color(text, frame1);
    put(console, kTop, p.left + 1, p.heading);
    console.console_color(frame1, 0);
    put(console, kBottom, p.left + 1, rule);
    for (int r = kFirstLabelRow; r <= kLastRow; r += 2) {
        console.console_color(frame1, 0);
        put(console, r, p.left, std::string_view(&kVertical, 1));
    }
    for (int r = kFirstLabelRow; r <= kLastRow; r += 2) {
        console.console_color(frame1, 0);
        put(console, r, p.right, std::string_view(&kVertical, 1));
    }
    for (int r = kFirstRuleRow; r <= kLastRow; r += 2) {
        console.console_color(frame1, 0);
        put(console, r, p.left, "\xC3");
    }
    for (int r = kFirstRuleRow; r <= kLastRow; r += 2) {
        console.console_color(frame1, 0);
        put(console, r, p.right, "\xB4");
    }
    const int frame2 = to_whole(config.frame_color_2);
    for (int r = kFirstRuleRow; r <= kLastRow; r += 2) {
        console.console_color(frame2, 0);
        put(console, r, p.left + 1, rule);
    }
    for (int r = kFirstLabelRow; r <= kLastRow; r += 2) {
        console.console_color(frame2, 0);
        put(console, r, p.divider, std::string_view(&kVertical, 1));
    }
    console.console_color(frame1, 0);
    put(console, kTop, p.left, "\xD5");
    put(console, kTop, p.right, "\xB8");
    put(console, kBottom, p.left, "\xC0");
    put(console, kBottom, p.right, "\xD9");
    console.console_color(to_whole(config.label_color), 0);
    for (int i = 0; i < 5; ++i) put(console, kFirstLabelRow + 2 * i, p.label_col, p.labels[i]);
}

void draw_values(Console& console, int col, const std::string_view (&values)[5]) {
    console.console_color(15, 0);
    for (int i = 0; i < 5; ++i) put(console, kFirstLabelRow + 2 * i, col, values[i]);
}

} // namespace

void draw_pctnc_panel(Console& console, const MenuConfig& config) {
    draw_panel(console, config, kPctnc);
}

void draw_tfpcx_panel(Console& console, const MenuConfig& config) {
    draw_panel(console, config, kTfpcx);
}

void draw_pctnc_values(Console& console, const DriverSettings& s) {
    const std::string_view values[5] = {s.pctnc_com, s.pctnc_irq, s.pctnc_baud, "AUTO",
                                        s.terminal_mode};
    draw_values(console, 27, values);
}

void draw_tfpcx_values(Console& console, const DriverSettings& s) {
    const std::string_view values[5] = {s.tfpcx_com, s.tfpcx_baud, s.tfpcx_buffers,
                                        s.tfpcx_channels, s.tfpcx_ini};
    draw_values(console, 66, values);
}

} // namespace vt
