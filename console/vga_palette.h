#pragma once
// The colours of the PC's sixteen colour numbers as the VGA shows them.

#include <array>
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

} // namespace vt
