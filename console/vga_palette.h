#pragma once
// The colours of the PC's sixteen colour numbers as the VGA shows them, and
// the order of its eight base colours against a terminal's ANSI colours.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vt {

struct VgaColor {
    std::uint8_t r = 0, g = 0, b = 0;
};

inline constexpr std::array<VgaColor, 16> kVgaPalette = {{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

// The PC counts its base colours blue first (1 blue, 4 red), ANSI red first
// (1 red, 4 blue); the two orders trade red for blue and brown (ANSI's
// yellow) for cyan, so one table turns either into the other.
inline constexpr std::array<int, 8> kAnsiPcSwap = {0, 4, 2, 6, 1, 5, 3, 7};

// The ANSI number of a PC base colour (0..7), and the PC number of an ANSI one.
constexpr int ansi_of_pc(int pc) {
    return kAnsiPcSwap[static_cast<std::size_t>(pc)];
}
constexpr int pc_of_ansi(int ansi) {
    return kAnsiPcSwap[static_cast<std::size_t>(ansi)];
}

} // namespace vt
