#pragma once
// An RGB picture written as a PNG file with libpng.

#include <cstdint>
#include <string>
#include <vector>

namespace vt::pictures {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // rows top to bottom, r g b per pixel
};

// Throws std::runtime_error when the file cannot be written.
void write_png(const std::string& path, const RgbImage& image);

} // namespace vt::pictures
