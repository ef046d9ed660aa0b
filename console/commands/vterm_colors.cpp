/*
 * Default colours are answered first with fixed numbers, the first sixteen palette entries are
 * renumbered directly, and the rest is matched by distance to the VGA palette.
 */
#include "console/commands/vterm_colors.h"

#include "console/vga_palette.h"

#include <cstddef>

namespace vt {

namespace {

struct Rgb {
    int r, g, b;
};

int nearest(Rgb c, int count) {
    int best = 0;
    long best_distance = -1;
    for (int i = 0; i < count; ++i) {
        const VgaColor p = kVgaPalette[static_cast<std::size_t>(i)];
        const long d = long{c.r - p.r} * (c.r - p.r) + long{c.g - p.g} * (c.g - p.g) +
                       long{c.b - p.b} * (c.b - p.b);
        // Squared distance needs no root for comparing; the strict test keeps the lower index on a
        // tie, and -1 marks that nothing is chosen yet.
        if (best_distance < 0 || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

// The PC colour for a colour that is not the default; count limits the
// choice to the first count PC colours.
int pc_color(const VTermState* state, VTermColor color, int count) {
    if (VTERM_COLOR_IS_INDEXED(&color) && color.indexed.idx < 16) {
        const int idx = color.indexed.idx;
        const int pc = pc_of_ansi(idx & 7) + (idx >= 8 ? 8 : 0);
        // Index 9 gives pc_of_ansi(1) + 8; with a count of 8 the remainder takes the 8 off again,
        // so a bright background becomes its dark form.
        return pc % count;
    }
    // Overwrites color in place, which is why it is taken by value.
    vterm_state_convert_color_to_rgb(state, &color);
    return nearest({color.rgb.red, color.rgb.green, color.rgb.blue}, count);
}

} // namespace

int pc_foreground(const VTermState* state, const VTermColor& color) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&color)) return 7;
    return pc_color(state, color, 16);
}

int pc_background(const VTermState* state, const VTermColor& color) {
    if (VTERM_COLOR_IS_DEFAULT_BG(&color)) return 0;
    return pc_color(state, color, 8);
}

} // namespace vt
