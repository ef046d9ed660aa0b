/*
 * Compares an emulated terminal with the cells it should show, and makes such cells by running the
 * program headless. The full-screen comparison is the view comparison from row 1 over all rows.
 * The headless run wraps the scripted keys in a source that throws once the script is over, and
 * the screen model is read after that.
 */
#include "tests/support/screen_differences.h"

#include "app/application.h"
#include "console/testing/headless.h"

#include <sstream>

namespace vt::testing {

namespace {
bool blank(std::uint8_t ch) {
    return ch == ' ' || ch == 0 || ch == 255;
}
} // namespace

std::string screen_differences(const TerminalEmulator& term, const Frame& cells, CursorPos cursor,
                               bool characters_exact) {
    return view_differences(term, cells, 1, kRows, cursor, characters_exact);
}

std::string view_differences(const TerminalEmulator& term, const Frame& cells, int first, int rows,
                             CursorPos cursor, bool characters_exact) {
    std::ostringstream out;
    int named = 0;
    // Only the first eight cell differences are written, so that a wholly wrong screen still gives
    // a short message; the cursor is reported outside this limit.
    auto report = [&](int r, int c, const std::string& what) {
        if (named++ < 8) out << "(" << r << "," << c << ") " << what << "; ";
    };
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= kCols; ++c) {
            // Rows count from 1 but the frame from 0: with first at 2, terminal row 1 reads frame
            // index 1, the screen's second row.
            const Cell& cell = cells[static_cast<std::size_t>(r + first - 2)][c - 1];
            const std::uint8_t want = cell.ch == 0 ? ' ' : cell.ch;
            if ((characters_exact || want < 0x80) && term.cell_cp437(r, c) != want)
                report(r, c, "character " + std::to_string(want));
            if (term.cell_bg_pc(r, c) != attr_bg(cell.attr)) report(r, c, "background");
            if (!blank(cell.ch) && term.cell_fg_pc(r, c) != attr_fg(cell.attr))
                report(r, c, "foreground " + std::to_string(attr_fg(cell.attr)));
            if (!blank(cell.ch) && term.cell_blink(r, c) != attr_blink(cell.attr))
                report(r, c, "blink");
        }
    }
    if (term.cursor() != cursor) out << "cursor " << term.cursor().row << "," << term.cursor().col;
    return out.str();
}

namespace {

// Scripted keys that end the run once the script is done and its last key a
// second old, at the first poll or wait after that.
class FinishingKeys : public KeySource {
  public:
    FinishingKeys(ScriptedKeys& keys, VirtualClock& clock, Micros end)
        : keys_(keys), clock_(clock), end_(end) {}
    std::string poll() override {
        finish_when_done();
        return keys_.poll();
    }
    void wait(std::optional<Micros> deadline) override {
        finish_when_done();
        keys_.wait(deadline);
    }

  private:
    void finish_when_done() {
        // Without the time condition the run could end at the first poll after the last key was
        // taken, before anything timed to follow it.
        if (keys_.pending() == 0 && clock_.now() >= end_) throw ScriptExhausted{};
    }

    ScriptedKeys& keys_;
    VirtualClock& clock_;
    Micros end_;
};

} // namespace

ScreenModel headless_screen(const std::vector<std::string>& keys) {
    constexpr Micros kSecond = 1'000'000;
    Headless h;
    for (const std::string& key : keys) h.keys.then(key, kSecond);
    // Two keys give an end of 3,000,000 microseconds, and no keys 1,000,000.
    FinishingKeys finishing(h.keys, h.clock, kSecond * static_cast<Micros>(keys.size() + 1));
    App app(Platform{h.clock, finishing, h.display, h.leds, h.commands});
    try {
        app.run();
    } catch (const ScriptExhausted&) {
    }
    return app.console().model();
}

} // namespace vt::testing
