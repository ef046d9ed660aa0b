/*
 * Loads a console font into one flat array of glyph bitmaps and a map from character to glyph
 * index, then answers pixel queries from the two. The constructor does all the parsing, and the
 * queries only read what it stored. Half blocks absent from the map are computed from the
 * coordinates, a fallback that has() and pixel() share so that they agree.
 */
#include "tools/screenshots/psf_font.h"

#include "console/cp437.h"

#include <zlib.h>

#include <optional>
#include <stdexcept>
#include <string_view>

namespace vt::pictures {

namespace {

// zlib's gzread passes data without a gzip header through unchanged, so one loop serves both kinds
// of file. An empty file gives an empty vector, which the constructor rejects as no PSF font.
std::vector<std::uint8_t> read_gzip_or_plain(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) throw std::runtime_error("cannot open " + path);
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (;;) {
        const int n = gzread(file, buffer, sizeof buffer);
        if (n < 0) {
            gzclose(file);
            throw std::runtime_error("cannot read " + path);
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    gzclose(file);
    return bytes;
}

// The caller must make sure that four bytes exist from at onwards. The top byte is widened before
// the shift because 0x80 or more would not fit a signed int.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

} // namespace

PsfFont::PsfFont(const std::string& path) {
    const std::vector<std::uint8_t> b = read_gzip_or_plain(path);
    std::size_t table = 0;
    std::size_t count = 0;
    bool utf8_table = false;
    if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
        const std::uint8_t mode = b[2];
        if ((mode & 0x06) == 0) throw std::runtime_error(path + ": no Unicode table");
        count = (mode & 0x01) ? 512 : 256;
        height_ = b[3];
        width_ = 8;
        glyph_bytes_ = height_;
        glyphs_.assign(b.begin() + 4, b.begin() + 4 + static_cast<long>(count * glyph_bytes_));
        // The table follows the 4-byte header and the bitmaps: 256 glyphs of 16 bytes put it at
        // 4100.
        table = 4 + count * glyph_bytes_;
    } else if (b.size() >= 32 && le32(b, 0) == 0x864ab572) {
        // The bitmaps start where the header's own size field says, not at a fixed 32.
        const std::uint32_t header = le32(b, 8);
        if ((le32(b, 12) & 1) == 0) throw std::runtime_error(path + ": no Unicode table");
        count = le32(b, 16);
        glyph_bytes_ = static_cast<int>(le32(b, 20));
        height_ = static_cast<int>(le32(b, 24));
        width_ = static_cast<int>(le32(b, 28));
        glyphs_.assign(b.begin() + header,
                       b.begin() + header + static_cast<long>(count * glyph_bytes_));
        table = header + count * glyph_bytes_;
        utf8_table = true;
    } else {
        throw std::runtime_error(path + ": not a PSF font");
    }
    // Rows are padded to whole bytes: width 8 takes 1, width 12 takes 2.
    bytes_per_row_ = (width_ + 7) / 8;
    if (table > b.size()) throw std::runtime_error(path + ": cut short");

    // Each glyph's entry lists the characters it shows, then (after a
    // sequence mark) combining sequences, which pictures of a PC screen never
    // need, up to the entry's end mark.
    std::size_t at = table;
    // Entries carry no glyph number; their order alone ties them to the bitmaps.
    for (std::size_t glyph = 0; glyph < count && at < b.size(); ++glyph) {
        bool in_sequence = false;
        while (at < b.size()) {
            char32_t c = 0;
            if (utf8_table) {
                // UTF-8 never contains 0xFF or 0xFE, so both marks can be tested before decoding.
                if (b[at] == 0xFF) {
                    ++at;
                    break;
                }
                if (b[at] == 0xFE) {
                    in_sequence = true;
                    ++at;
                    continue;
                }
                const std::string_view rest(reinterpret_cast<const char*>(&b[at]), b.size() - at);
                const int n = decode_utf8(rest, c);
                if (n <= 0) throw std::runtime_error(path + ": bad Unicode table");
                at += static_cast<std::size_t>(n);
            } else {
                if (at + 1 >= b.size()) break;
                c = b[at] | (b[at + 1] << 8);
                at += 2;
                if (c == 0xFFFF) break;
                if (c == 0xFFFE) {
                    in_sequence = true;
                    continue;
                }
            }
            // emplace keeps the first glyph when a character is listed twice.
            if (!in_sequence) glyph_of_.emplace(c, static_cast<int>(glyph));
        }
    }
}

namespace {

// The half blocks, where a font lacks them (the VGA-derived console fonts
// have no upper half block): exact halves of the cell.
std::optional<bool> half_block(char32_t c, int x, int y, int width, int height) {
    // Upper and lower halves complement each other even at odd heights: 15 rows split into 0-6 and
    // 7-14.
    switch (c) {
    case U'\u2580':
        return y < height / 2;
    case U'\u2584':
        return y >= height / 2;
    case U'\u258C':
        return x < width / 2;
    case U'\u2590':
        return x >= width / 2;
    default:
        return std::nullopt;
    }
}

} // namespace

bool PsfFont::has(char32_t c) const {
    return glyph_of_.count(c) != 0 || half_block(c, 0, 0, width_, height_).has_value();
}

bool PsfFont::pixel(char32_t c, int x, int y) const {
    // The font's own glyph wins over a computed half block.
    if (!glyph_of_.count(c))
        if (const auto drawn = half_block(c, x, y, width_, height_)) return *drawn;
    auto it = glyph_of_.find(c);
    if (it == glyph_of_.end()) it = glyph_of_.find(U'\uFFFD');
    if (it == glyph_of_.end() || x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    // Glyph 65 with 16 one-byte rows has its row 3 at 65 * 16 + 3 = 1043. The leftmost pixel is
    // the highest bit, so x = 2 shifts by 5.
    const std::size_t row =
        static_cast<std::size_t>(it->second * glyph_bytes_ + y * bytes_per_row_);
    return (glyphs_[row + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
}

} // namespace vt::pictures
