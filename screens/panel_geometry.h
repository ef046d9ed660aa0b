#pragma once
// Where the two status panels lie on the screen: their frames, the five
// parameter rows and the columns of labels, values and the editor's markers.
// The panels' drawing, the parameter editor and its option lists all read
// them from here.

namespace vt {

// Rows: the heading's frame line, the bottom line, and the five parameter
// rows 6 to 14 with a rule on each row between them.
inline constexpr int kPanelTopRow = 4;
inline constexpr int kPanelBottomRow = 15;
inline constexpr int kParameterRowCount = 5;
inline constexpr int kFirstParameterRow = 6;
inline constexpr int kParameterRowStep = 2;
inline constexpr int kLastParameterRow =
    kFirstParameterRow + kParameterRowStep * (kParameterRowCount - 1);
static_assert(kLastParameterRow == 14 && kLastParameterRow + 1 == kPanelBottomRow);

// The row of parameter number i (0 to 4, top to bottom).
constexpr int parameter_row(int i) {
    return kFirstParameterRow + kParameterRowStep * i;
}

struct PanelColumns {
    int left;    // the left frame
    int right;   // the right frame
    int divider; // the inner rule between labels and values
    int label;   // where the labels start
    int value;   // where the values start
    // The editor's "<" just left of the divider and ">" just right of the frame.
    constexpr int left_marker() const { return divider - 1; }
    constexpr int right_marker() const { return right + 1; }
};

inline constexpr PanelColumns kPctncColumns{3, 37, 25, 5, 27};
inline constexpr PanelColumns kTfpcxColumns{41, 76, 64, 43, 66};

} // namespace vt
