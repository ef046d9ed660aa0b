#pragma once
// A Linux console font (PSF version 1 or 2, gzip-compressed or not) with its
// Unicode table: the glyph that shows a character.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vt::pictures {

class PsfFont {
  public:
    // Throws std::runtime_error when the file cannot be read or is no PSF
    // font with a Unicode table.
    explicit PsfFont(const std::string& path);

    int width() const { return width_; }
    int height() const { return height_; }
    // Whether the font has a glyph for the character (the half blocks are
    // drawn when it lacks them).
    bool has(char32_t c) const;
    // Whether the pixel (x, y) of the character's glyph is set; the font's
    // replacement glyph (or nothing) for a character it lacks.
    bool pixel(char32_t c, int x, int y) const;

  private:
    int width_ = 8;
    int height_ = 16;
    int bytes_per_row_ = 1;
    int glyph_bytes_ = 16;
    std::vector<std::uint8_t> glyphs_;
    std::map<char32_t, int> glyph_of_;
};

} // namespace vt::pictures
