#pragma once
// The PC screen on a real terminal. Each present writes only the cells that
// changed since the terminal last showed the model (nothing at all when the
// model is unchanged), in one write; before the display mode is first set,
// output goes inline at the terminal's cursor instead. The first picture
// takes the terminal over in the same write: what it showed scrolls into its
// history and the screen is painted whole, in PC row and column order from
// the top-left corner.
//
// A terminal of exactly 24 rows shows a view of 24 of the 25 rows: rows 1 to
// 24, or rows 2 to 25 while the model says row 25 is used (a command, or a
// notice over its screen). A terminal smaller than kSmallestTerminal shows
// the program's size notice instead until it is large enough again; the
// model is kept meanwhile. Cells beyond the picture are black. The
// terminal's cursor shows only where the model asks for it (a running
// command), and again when the program leaves.

#include "console/platform.h"
#include "console/screen_model.h"
#include "console/size_notice.h"
#include "console/terminal/capabilities.h"
#include "console/terminal/output.h"
#include "console/terminal/render.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// The smallest terminal that shows the program's screen, in a view of one
// row less.
inline constexpr TerminalSize kSmallestTerminal{kRows - 1, kCols};

class TerminalPresenter : public Display {
  public:
    // notice gives the size notice's words; it outlives the presenter.
    TerminalPresenter(TerminalOutput& out, TerminalCapabilities caps, TerminalSize size,
                      const SizeNotice& notice);

    void present(const ScreenModel& model) override;
    void write_inline(std::string_view cp437_text, bool line_end, std::uint8_t attr) override;

    // The terminal has a new size (or may have lost its content): paint it
    // anew, or show the notice.
    void resize(TerminalSize size);
    // What the terminal shows is unknown (after the program was suspended):
    // paint it anew.
    void repaint();
    // The end of the program: the cursor at the program's cursor, the
    // attributes reset, and a line end when the cursor is not in column 1.
    void leave();

    // Before the first output: the terminal shows characters otherwise than
    // the capabilities said.
    void use_glyphs(const std::array<Glyph, 256>& glyphs) { caps_.glyphs = glyphs; }
    // Bytes that go ahead of the first output, in its write (or alone when
    // the program leaves without any).
    void lead_with(std::string bytes);

    // Called with the bytes that leave the terminal as leave() would,
    // whenever they change, so that a signal handler can write them.
    void on_leave_bytes(std::function<void(std::string_view)> listener);

    bool taken_over() const { return taken_over_; }
    bool too_small() const {
        return size_.rows < kSmallestTerminal.rows || size_.cols < kSmallestTerminal.cols;
    }
    // The size notice stands in place of the program's screen.
    bool notice_standing() const { return taken_over_ && too_small(); }

  private:
    // Writes what the terminal needs to show the wanted screen, after bytes,
    // in one write.
    void show(std::string bytes = {});
    // What the terminal needs once before the first output.
    std::string start_bytes();
    void publish_leave_bytes();
    std::string leave_bytes() const;

    TerminalOutput& out_;
    TerminalCapabilities caps_;
    TerminalSize size_;
    const SizeNotice& notice_;
    // The model's cursor as last presented.
    int model_row_ = 0;
    int model_col_ = 0;
    // The whole screen the program wants shown and whether it uses row 25;
    // what the terminal shows of it (none when unknown or covered by the
    // notice).
    ScreenImage wanted_;
    bool last_row_used_ = false;
    std::optional<ScreenImage> shown_;
    bool started_ = false;
    bool taken_over_ = false;
    bool notice_shown_ = false;
    std::uint64_t generation_ = 0;
    std::string lead_;
    std::function<void(std::string_view)> leave_listener_;
    std::string published_;
};

} // namespace vt
