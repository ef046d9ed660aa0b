// velotar-screenshots: draws the README's pictures of the program's screens
// from the headless screen model, in a VGA console font and the VGA palette.
//
//   velotar-screenshots OUTPUT_DIR [FONT.psf.gz]
//
// tools/pictures builds it and writes the pictures into docs/.

#include "console/cp437.h"
#include "console/vga_palette.h"
#include "tools/screenshots/png_file.h"
#include "tools/screenshots/psf_font.h"
#include "tools/screenshots/scenes.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <string>

namespace {

constexpr const char* kDefaultFont = "/usr/share/consolefonts/Uni2-VGA16.psf.gz";

// Each cell as the VGA text mode shows it: the glyph in the foreground
// colour (attribute bits 0-3) on the background (bits 4-6); blinking text
// is shown in its visible phase. The cursor is not drawn.
vt::pictures::RgbImage draw(const vt::Frame& frame, const vt::pictures::PsfFont& font,
                            std::set<int>& missing) {
    const int w = font.width();
    const int h = font.height();
    vt::pictures::RgbImage image;
    image.width = vt::kCols * w;
    image.height = vt::kRows * h;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    for (int row = 0; row < vt::kRows; ++row) {
        for (int col = 0; col < vt::kCols; ++col) {
            const vt::Cell cell = frame[row][col];
            const char32_t c = vt::cp437_to_unicode(cell.ch);
            if (!font.has(c) && cell.ch != 0 && cell.ch != ' ' && cell.ch != 255)
                missing.insert(cell.ch);
            const vt::VgaColor fg = vt::kVgaPalette[cell.attr & 0x0F];
            const vt::VgaColor bg = vt::kVgaPalette[(cell.attr >> 4) & 0x07];
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const vt::VgaColor& color = font.pixel(c, x, y) ? fg : bg;
                    const std::size_t at =
                        (static_cast<std::size_t>(row * h + y) * image.width + col * w + x) * 3;
                    image.pixels[at] = color.r;
                    image.pixels[at + 1] = color.g;
                    image.pixels[at + 2] = color.b;
                }
            }
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "Usage: velotar-screenshots OUTPUT_DIR [FONT.psf.gz]\n");
        return 2;
    }
    try {
        // The scenes run in temporary directories: the paths must not depend
        // on the working directory.
        const std::string out = std::filesystem::absolute(argv[1]).string();
        const vt::pictures::PsfFont font(argc > 2 ? argv[2] : kDefaultFont);
        std::set<int> missing;
        for (const vt::pictures::Scene& scene : vt::pictures::readme_scenes()) {
            const std::string path = out + "/" + scene.file;
            vt::pictures::write_png(path, draw(vt::pictures::screen_of(scene), font, missing));
            std::printf("%s\n", path.c_str());
        }
        for (int ch : missing)
            std::fprintf(stderr, "warning: the font has no glyph for character %d\n", ch);
        return missing.empty() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velotar-screenshots: %s\n", e.what());
        return 1;
    }
}
