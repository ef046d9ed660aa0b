#pragma once
// The fixed lists of values each driver parameter steps through, and the two
// steps the editor takes with them: finding where every parameter stands in
// its list, and moving the parameter under the cursor to a neighbouring entry.
//
// Entries are the exact texts stored in velotar.dat and shown in the panels;
// all entries of one list have one width, so a new value written over the old
// one covers it completely. Entries are numbered from kFirstEntry upward; no
// list wraps around.

#include "console/console.h"
#include "editor/editor_state.h"
#include "screens/panel_geometry.h"
#include "settings/driver_settings.h"

#include <span>
#include <string>
#include <string_view>

namespace vt {

inline constexpr int kFirstEntry = 10;

// The marker colours: light green normally, light red at an end of a list.
inline constexpr int kMarkerColor = 10;
inline constexpr int kMarkerEndColor = 12;

// The PCTNC screen's row 12 shows a fixed "AUTO": the cursor visits it, but
// nothing there can be changed.
inline constexpr int kPctncFixedRow = parameter_row(3);

struct OptionList {
    Parameter parameter;
    std::string DriverSettings::*field;
    Driver driver;
    int row;
    std::span<const std::string_view> entries;
    // Only the PCTNC COM port: the IRQ written along with each entry.
    std::span<const std::string_view> paired_irq;

    int first_number() const { return kFirstEntry; }
    int last_number() const { return kFirstEntry + static_cast<int>(entries.size()) - 1; }
    std::string_view entry(int number) const {
        return entries[static_cast<std::size_t>(number - kFirstEntry)];
    }
};

// All nine lists, in the order of Parameter.
std::span<const OptionList> option_lists();

// The list edited on the driver's screen at row, or nullptr (PCTNC row 12).
const OptionList* option_list_at(Driver driver, int row);

// Sets every option_index whose parameter's text is one of its entries, the
// blanks and bytes 255 at the end of either left out ("38400" is "38400 ");
// others keep their number. Then turns a marker light red when the parameter
// under the cursor stands, by the same comparison, at that end of its list
// (never back).
void sync_option_indices(EditorState& state, const DriverSettings& settings);

// Moves every option_index of the edited driver by delta (+1 Right, -1 Left),
// then clamps the one under the cursor into its list and writes that entry
// (for the PCTNC COM port also the matching IRQ). Turns a marker back to light
// green when the value now stands one entry away from its end, and redraws
// the edited driver's values.
void step_option(Console& console, EditorState& state, DriverSettings& settings, int delta);

} // namespace vt
