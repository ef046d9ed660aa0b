#include "editor/option_lists.h"

#include "screens/status_panels.h"

#include <algorithm>
#include <array>

namespace vt {
namespace {

using namespace std::string_view_literals;

constexpr std::array kComPorts{"1"sv, "2"sv, "3"sv, "4"sv};
// The IRQ each PCTNC COM port uses, entry for entry.
constexpr std::array kPctncComIrq{"4"sv, "3"sv, "5"sv, "7"sv};
constexpr std::array kPctncIrq{"3"sv, "4"sv, "5"sv, "7"sv};
constexpr std::array kPctncBaud{"1200  "sv, "2400  "sv, "4800  "sv, "9600  "sv,
                                "19200 "sv, "38400 "sv, "57600 "sv, "115200"sv};
// Byte 255 shows as a blank and pads "NO" to the width of "YES".
constexpr std::array kNoYes{"NO\xff"sv, "YES"sv};
constexpr std::array kTfpcxBaud{"300 "sv, "1200"sv, "2400"sv, "4800"sv, "9600"sv};
constexpr std::array kTfpcxBuffers{"100 "sv, "200 "sv, "300 "sv, "400 "sv, "500 "sv,
                                   "600 "sv, "700 "sv, "800 "sv, "900 "sv, "1000"sv,
                                   "1100"sv, "1200"sv, "1300"sv, "1400"sv};
constexpr std::array kTfpcxChannels{"10"sv, "20"sv, "30"sv, "40"sv};

// The panels' parameter row i, 0 at the top.
constexpr int row(int i) {
    return parameter_row(i);
}

const std::array<OptionList, kParameterCount> kLists{{
    {Parameter::tfpcx_com, &DriverSettings::tfpcx_com, Driver::tfpcx, row(0), kComPorts, {}},
    {Parameter::tfpcx_baud, &DriverSettings::tfpcx_baud, Driver::tfpcx, row(1), kTfpcxBaud, {}},
    {Parameter::tfpcx_buffers,
     &DriverSettings::tfpcx_buffers,
     Driver::tfpcx,
     row(2),
     kTfpcxBuffers,
     {}},
    {Parameter::tfpcx_channels,
     &DriverSettings::tfpcx_channels,
     Driver::tfpcx,
     row(3),
     kTfpcxChannels,
     {}},
    {Parameter::tfpcx_ini, &DriverSettings::tfpcx_ini, Driver::tfpcx, row(4), kNoYes, {}},
    {Parameter::pctnc_com, &DriverSettings::pctnc_com, Driver::pctnc, row(0), kComPorts,
     kPctncComIrq},
    {Parameter::pctnc_irq, &DriverSettings::pctnc_irq, Driver::pctnc, row(1), kPctncIrq, {}},
    {Parameter::pctnc_baud, &DriverSettings::pctnc_baud, Driver::pctnc, row(2), kPctncBaud, {}},
    {Parameter::terminal_mode, &DriverSettings::terminal_mode, Driver::pctnc, row(4), kNoYes, {}},
}};

int& index_of(EditorState& state, const OptionList& list) {
    return state.option_index[static_cast<std::size_t>(list.parameter)];
}

// The blanks and bytes 255 (which show as blanks) that may pad a text.
constexpr bool is_padding(char c) {
    return c == ' ' || c == '\xff';
}

// A text without the padding at its end.
std::string_view without_padding(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && is_padding(text[end - 1])) --end;
    return text.substr(0, end);
}

// A text stands for an entry when the two read the same on the screen: the
// program's own default "38400" is the list's "38400 ", and a "NO" typed by
// hand (byte 255 cannot be typed) is the list's "NO" padded with 255. The
// text comes without its padding: it is held against every entry of every
// list on each pass of the editor, so the entry is read once, in place.
bool stands_for(std::string_view unpadded_text, std::string_view entry) {
    if (entry.size() < unpadded_text.size()) return false;
    std::size_t i = 0;
    for (; i < unpadded_text.size(); ++i)
        if (entry[i] != unpadded_text[i]) return false;
    for (; i < entry.size(); ++i)
        if (!is_padding(entry[i])) return false;
    return true;
}

} // namespace

std::span<const OptionList> option_lists() {
    return kLists;
}

const OptionList* option_list_at(Driver driver, int row) {
    for (const OptionList& list : kLists) {
        if (list.driver == driver && list.row == row) return &list;
    }
    return nullptr;
}

void sync_option_indices(EditorState& state, const DriverSettings& settings) {
    for (const OptionList& list : kLists) {
        const std::string_view text = without_padding(settings.*list.field);
        const auto found =
            std::find_if(list.entries.begin(), list.entries.end(),
                         [&](std::string_view entry) { return stands_for(text, entry); });
        if (found != list.entries.end()) {
            index_of(state, list) = kFirstEntry + static_cast<int>(found - list.entries.begin());
        }
    }
    const OptionList* under_cursor = option_list_at(state.driver, state.cursor_row);
    if (under_cursor == nullptr) return;
    const std::string_view text = without_padding(settings.*under_cursor->field);
    if (stands_for(text, under_cursor->entries.front())) state.left_marker_color = kMarkerEndColor;
    if (stands_for(text, under_cursor->entries.back())) state.right_marker_color = kMarkerEndColor;
}

void step_option(Console& console, EditorState& state, DriverSettings& settings, int delta) {
    // Every number of the driver moves, not only the one under the cursor: a
    // parameter whose stored text stands for no entry therefore lands on an
    // entry that depends on the presses made on the other rows.
    for (const OptionList& list : kLists) {
        if (list.driver == state.driver) index_of(state, list) += delta;
    }

    const OptionList* under_cursor = option_list_at(state.driver, state.cursor_row);
    if (under_cursor != nullptr) {
        int& number = index_of(state, *under_cursor);
        number = std::clamp(number, under_cursor->first_number(), under_cursor->last_number());
        settings.*under_cursor->field = under_cursor->entry(number);
        if (!under_cursor->paired_irq.empty()) {
            settings.pctnc_irq =
                under_cursor->paired_irq[static_cast<std::size_t>(number - kFirstEntry)];
        }
        // Only moving away from an end turns its marker green again; reaching
        // an end is coloured by the next sync.
        if (number == under_cursor->first_number() + 1) state.left_marker_color = kMarkerColor;
        if (number == under_cursor->last_number() - 1) state.right_marker_color = kMarkerColor;
    }

    if (state.driver == Driver::pctnc) {
        draw_pctnc_values(console, settings);
    } else {
        draw_tfpcx_values(console, settings);
    }
}

} // namespace vt
