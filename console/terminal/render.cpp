#include "console/terminal/render.h"

#include "console/vga_palette.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <vector>

namespace vt {

namespace {

int digits(int n) {
    return n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

void append_number(std::string& out, int n) {
    char text[12];
    const char* end = std::to_chars(text, text + sizeof text, n).ptr;
    out.append(text, static_cast<std::size_t>(end - text));
}

// One SGR sequence gathered in place: the introducer comes with the first
// parameter, and a sequence without parameters writes nothing.
class Sgr {
  public:
    explicit Sgr(std::string& out) : out_(out) {}
    void add(int parameter) {
        out_ += count_++ == 0 ? "\x1b[" : ";";
        append_number(out_, parameter);
    }
    void finish() {
        if (count_ != 0) out_.push_back('m');
        count_ = 0;
    }

  private:
    std::string& out_;
    int count_ = 0;
};

// The bytes of one control sequence: ESC [ n letter, n left out when 1 and
// omittable.
std::string csi(int n, char letter, bool omit_one = true) {
    std::string s = "\x1b[";
    if (!(omit_one && n == 1)) append_number(s, n);
    s.push_back(letter);
    return s;
}

std::string cup(int row, int col) {
    std::string s = "\x1b[";
    if (row != 1 || col != 1) append_number(s, row);
    if (col != 1) {
        s.push_back(';');
        append_number(s, col);
    }
    s.push_back('H');
    return s;
}

class Painter {
  public:
    Painter(const TerminalCapabilities& caps, const Frame& cells, std::string& out)
        : caps_(caps), cells_(cells), out_(out) {}

    void assume_cursor(int row, int col) {
        row_ = row;
        col_ = col;
        known_ = true;
        at_margin_ = false;
    }

    void move_to(int row, int col) {
        if (known_ && row == row_ && col == col_) return;
        std::string best = cup(row, col);
        auto consider = [&](std::string candidate) {
            if (candidate.size() < best.size()) best = std::move(candidate);
        };
        bool rewrite = false;
        if (at_margin_ && col == 1 && (row == row_ || row == row_ + 1)) {
            // A carriage return leaves the margin for column 1 of the row.
            consider(row == row_ ? "\r" : "\r\n");
        } else if (known_ && row == row_) {
            consider(csi(col, 'G'));
            if (col == 1) consider("\r");
            if (col > col_) {
                consider(csi(col - col_, 'C'));
                rewrite = rewrite_cost(row, col) < best.size();
            } else {
                consider(csi(col_ - col, 'D'));
            }
        } else if (known_ && row == row_ + 1 && col == 1) {
            consider("\r\n");
        }
        if (rewrite) {
            for (int c = col_; c < col; ++c) put_glyph(cells_[row - 1][c - 1]);
        } else {
            out_ += best;
        }
        assume_cursor(row, col);
    }

    void set_attribute(std::uint8_t attr) {
        if (attr_ && *attr_ == attr) return;
        const int fg = attr_fg(attr), bg = attr_bg(attr);
        const bool blink = attr_blink(attr);
        const bool bold = caps_.colors == ColorDepth::eight && fg >= 8;
        Sgr sgr(out_);
        if (!attr_) {
            sgr.add(0);
            if (blink) sgr.add(5);
            if (bold) sgr.add(1);
            // Some terminals ignore a whole sequence that resets and sets
            // direct colours together: those go in a sequence of their own.
            if (caps_.colors == ColorDepth::truecolor) sgr.finish();
            add_fg(sgr, fg);
            add_bg(sgr, bg);
        } else {
            const std::uint8_t old = *attr_;
            const int old_fg = attr_fg(old);
            const bool old_bold = caps_.colors == ColorDepth::eight && old_fg >= 8;
            if (blink != attr_blink(old)) sgr.add(blink ? 5 : 25);
            if (bold != old_bold) sgr.add(bold ? 1 : 22);
            // Some terminals pick the bright colour when the colour is set,
            // not when bold changes: the colour follows a change of bold.
            if (bold != old_bold || shown_colour(fg) != shown_colour(old_fg)) add_fg(sgr, fg);
            if (bg != attr_bg(old)) add_bg(sgr, bg);
        }
        sgr.finish();
        attr_ = attr;
    }

    void set_line_drawing(bool on) {
        if (on == line_drawing_) return;
        out_ += on ? caps_.line_drawing_on : caps_.line_drawing_off;
        line_drawing_ = on;
    }

    // Writes the cell at the cursor, which moves one column right.
    void put(const Cell& cell) {
        set_attribute(cell.attr);
        put_glyph(cell);
    }

    // Blanks count cells from the cursor in the current colours; the cursor
    // stays.
    void erase(int count) { out_ += csi(count, 'X', false); }

    void emit(const std::string& bytes) { out_ += bytes; }
    bool line_drawing() const { return line_drawing_; }

  private:
    // Moving right by writing again the cells in between costs their bytes,
    // when they are in the current colours and character set.
    std::size_t rewrite_cost(int row, int col) const {
        constexpr std::size_t impossible = ~std::size_t{0};
        if (!attr_) return impossible;
        std::size_t bytes = 0;
        for (int c = col_; c < col; ++c) {
            const Cell& cell = cells_[row - 1][c - 1];
            const Glyph& g = caps_.glyphs[cell.ch];
            if (cell.attr != *attr_ || g.line_drawing != line_drawing_ || !g.fixed_width)
                return impossible;
            bytes += g.bytes.size();
        }
        return bytes;
    }

    void put_glyph(const Cell& cell) {
        const Glyph& g = caps_.glyphs[cell.ch];
        set_line_drawing(g.line_drawing);
        out_ += g.bytes;
        ++col_;
        if (!g.fixed_width) known_ = false;
        after_write();
    }

    // After the last column terminals differ: some wait at the margin, some
    // have wrapped already. The next move is absolute, or, on those that
    // wait there (xenl), a carriage return with a line feed for the next row
    // when the row is plain ASCII: a character a terminal takes as wider
    // than one column, or decodes wrongly, cannot push it past the margin.
    void after_write() {
        if (col_ <= kCols) return;
        at_margin_ = known_ && caps_.eat_newline_glitch && caps_.auto_right_margin &&
                     std::all_of(cells_[row_ - 1].begin(), cells_[row_ - 1].end(),
                                 [&](const Cell& c) { return plain_ascii(caps_.glyphs[c.ch]); });
        known_ = false;
    }

    static bool plain_ascii(const Glyph& g) {
        return !g.line_drawing && g.bytes.size() == 1 &&
               static_cast<unsigned char>(g.bytes[0]) < 0x80;
    }

    // The colour a foreground number shows in: with eight colours the
    // bright ones are the base colours made bold.
    int shown_colour(int fg) const { return caps_.colors == ColorDepth::eight ? fg % 8 : fg; }

    void add_fg(Sgr& sgr, int fg) const {
        switch (caps_.colors) {
        case ColorDepth::truecolor:
            add_rgb(sgr, 38, kVgaPalette[static_cast<std::size_t>(fg)]);
            return;
        case ColorDepth::sixteen:
            sgr.add(fg < 8 ? 30 + ansi_of_pc(fg) : 90 + ansi_of_pc(fg - 8));
            return;
        case ColorDepth::eight:
            sgr.add(30 + ansi_of_pc(fg % 8));
            return;
        }
    }

    void add_bg(Sgr& sgr, int bg) const {
        if (caps_.colors == ColorDepth::truecolor)
            add_rgb(sgr, 48, kVgaPalette[static_cast<std::size_t>(bg)]);
        else
            sgr.add(40 + ansi_of_pc(bg));
    }

    static void add_rgb(Sgr& sgr, int kind, VgaColor c) {
        sgr.add(kind);
        sgr.add(2);
        sgr.add(c.r);
        sgr.add(c.g);
        sgr.add(c.b);
    }

    const TerminalCapabilities& caps_;
    const Frame& cells_;
    std::string& out_;
    int row_ = 1;
    int col_ = 1;
    bool known_ = false;
    // Known to wait at the right margin of row_ after its last column.
    bool at_margin_ = false;
    std::optional<std::uint8_t> attr_;
    bool line_drawing_ = false;
};

// The cells of a larger terminal outside the picture: black, as the PC's
// border.
constexpr std::uint8_t kOutside = make_attribute(7, 0);

bool is_blank(const TerminalCapabilities& caps, const Cell& cell) {
    const Glyph& g = caps.glyphs[cell.ch];
    return g.bytes == " " && !g.line_drawing;
}

// For each row, whether it differs between two pictures.
using RowMask = std::array<bool, kRows>;

RowMask changed_rows(const Frame& last, const Frame& next, int rows) {
    RowMask changed{};
    for (std::size_t r = 0; r < static_cast<std::size_t>(rows); ++r)
        changed[r] = !same_row(last[r], next[r]);
    return changed;
}

// What the terminal shows before the cells are written: nothing known (a
// full paint), or the rows of the last picture, perhaps some of them moved,
// and rows of unknown content where a scroll brought in blank lines. Rows
// are looked up in the last picture rather than copied: a frame is compared
// on every key.
struct Baseline {
    const Frame* last = nullptr;
    // For each terminal row, the row of last it shows, or -1 when unknown.
    std::array<int, kRows> source{};
    // Rows known to show already what the next picture has there.
    std::array<bool, kRows> unchanged{};

    static Baseline unknown() { return {}; }
    static Baseline as_shown(const Frame& frame) {
        Baseline base;
        base.last = &frame;
        for (int r = 0; r < kRows; ++r) base.source[static_cast<std::size_t>(r)] = r;
        return base;
    }

    // The cells terminal row row (1-based) shows, or none when unknown.
    const CellRow* row(int row) const {
        if (!last) return nullptr;
        const int from = source[static_cast<std::size_t>(row - 1)];
        return from < 0 ? nullptr : &(*last)[static_cast<std::size_t>(from)];
    }
};

// Whether a row the terminal shows (none: unknown) has cell in column col.
bool shows(const CellRow* shown, int col, const Cell& cell) {
    return shown && (*shown)[static_cast<std::size_t>(col - 1)] == cell;
}

// The bottom-right cell of a picture of rows rows, written so that the
// terminal does not scroll.
void paint_corner(Painter& p, const Frame& cells, int rows, const TerminalCapabilities& caps) {
    const auto last = static_cast<std::size_t>(rows - 1);
    const Cell& corner = cells[last][kCols - 1];
    if (caps.eat_newline_glitch || !caps.auto_right_margin) {
        p.move_to(rows, kCols);
        p.put(corner);
    } else if (!caps.auto_margin_off.empty() && !caps.auto_margin_on.empty()) {
        p.move_to(rows, kCols);
        p.set_attribute(corner.attr);
        p.emit(caps.auto_margin_off);
        p.put(corner);
        p.emit(caps.auto_margin_on);
    } else if (!caps.insert_character.empty()) {
        // Written one column early and pushed into place by inserting its
        // left neighbour in front of it.
        p.move_to(rows, kCols - 1);
        p.put(corner);
        p.move_to(rows, kCols - 1);
        p.emit(caps.insert_character);
        p.put(cells[last][kCols - 2]);
    }
    // A terminal that can do none of these keeps its corner as it was.
}

// How many cells of the row from col on share the cell's character and
// colours and need writing; the bottom-right cell always stands alone.
int run_length(const CellRow& cells, const CellRow* shown, bool last_row, int col) {
    const Cell& first = cells[static_cast<std::size_t>(col - 1)];
    int n = 1;
    while (col + n <= kCols && !(last_row && col + n == kCols)) {
        const Cell& c = cells[static_cast<std::size_t>(col + n - 1)];
        if (c != first) break;
        if (shows(shown, col + n, c)) break;
        ++n;
    }
    return n;
}

// Where the next cell to write after a run lies on the same row, or 0.
int next_needed(const CellRow& cells, const CellRow* shown, int col) {
    for (int c = col; c <= kCols; ++c)
        if (!shows(shown, c, cells[static_cast<std::size_t>(c - 1)])) return c;
    return 0;
}

// Writes every cell of next that the terminal does not show yet, then puts
// the cursor in place.
// corner: the picture's bottom-right cell is the terminal's, which may
// scroll it when written.
void paint_cells(Painter& p, const ScreenImage& next, const Baseline& base, bool corner,
                 const TerminalCapabilities& caps) {
    const Frame& frame = next.cells;
    for (int row = 1; row <= next.rows; ++row) {
        const CellRow& cells = frame[static_cast<std::size_t>(row - 1)];
        if (base.unchanged[static_cast<std::size_t>(row - 1)]) continue;
        const CellRow* shown = base.row(row);
        if (shown && same_row(cells, *shown)) continue;
        for (int col = 1; col <= kCols;) {
            const Cell& cell = cells[static_cast<std::size_t>(col - 1)];
            if (shows(shown, col, cell)) {
                ++col;
                continue;
            }
            if (corner && row == next.rows && col == kCols) {
                paint_corner(p, frame, next.rows, caps);
                ++col;
                continue;
            }
            if (caps.back_color_erase && is_blank(caps, cell)) {
                // Only a run of blanks is measured: measuring every cell's
                // run would rescan a row of one repeated character at each.
                const int n = run_length(cells, shown, corner && row == next.rows, col);
                // Erasing costs its sequence and, when more follows on the
                // row right after it, a move past the erased cells. Blanks
                // written up to the last column cost the next row an
                // absolute move, where after erasing a line end will do.
                const int after = next_needed(cells, shown, col + n);
                const int cost = 3 + digits(n) + (after == col + n ? 3 + digits(n) : 0);
                const int written = n + (col + n > kCols ? 2 : 0);
                if (cost < written) {
                    p.move_to(row, col);
                    p.set_attribute(cell.attr);
                    p.set_line_drawing(false);
                    p.erase(n);
                    col += n;
                    continue;
                }
            }
            // Other runs are written out: the repeat sequence that terminfo
            // offers is dropped by some terminals of the same name, which
            // leaves the run's cells as they were.
            p.move_to(row, col);
            p.put(cell);
            ++col;
        }
    }
    p.move_to(next.cursor_row, next.cursor_col);
    p.set_line_drawing(false);
}

// Rows top..bottom of the last picture moved up by n rows.
struct Shift {
    int top = 0;
    int bottom = 0;
    int n = 0;
};

// The move of a band of rows up that leaves the most changed rows in place,
// among those the terminal can make; none when no row would be saved. The
// pictures have rows rows, at the top of a terminal of terminal_rows.
std::optional<Shift> best_shift(const Frame& last, const Frame& next, const RowMask& changed,
                                int rows, int terminal_rows, const TerminalCapabilities& caps) {
    if (!caps.delete_line) return std::nullopt;
    // Row r (1-based) of a frame.
    auto row = [](const Frame& frame, int r) -> const CellRow& {
        return frame[static_cast<std::size_t>(r - 1)];
    };
    auto moved_up = [&](int r, int n) { return same_row(row(next, r), row(last, r + n)); };
    // A move by n saves something only where a changed row of next is the
    // row n below it in last: the distances worth a search are found first,
    // so that a frame with one changed row costs a few row compares.
    std::array<bool, kRows + 1> worth{};
    bool any = false;
    for (int r = 1; r <= rows; ++r) {
        const bool differs = changed[static_cast<std::size_t>(r - 1)];
        for (int n = 1; differs && r + n <= rows; ++n) {
            if (!worth[static_cast<std::size_t>(n)] && moved_up(r, n)) {
                worth[static_cast<std::size_t>(n)] = true;
                any = true;
            }
        }
    }
    if (!any) return std::nullopt;
    std::optional<Shift> best;
    int best_saved = 0;
    for (int n = 1; n < rows; ++n) {
        if (!worth[static_cast<std::size_t>(n)]) continue;
        for (int r = 1; r <= rows - n;) {
            if (!moved_up(r, n)) {
                ++r;
                continue;
            }
            const int first = r;
            int saved = 0;
            for (; r <= rows - n && moved_up(r, n); ++r)
                if (changed[static_cast<std::size_t>(r - 1)]) ++saved;
            const Shift shift{first, r - 1 + n, n};
            // Without a scrolling region only a band that reaches the
            // terminal's bottom can be moved: deleting lines pulls up all
            // below, and brings in lines of unknown colours.
            if (!caps.scroll_region && shift.bottom != terminal_rows) continue;
            if (saved > best_saved) {
                best = shift;
                best_saved = saved;
            }
        }
    }
    return best;
}

// Moves the terminal's rows as the shift says: the lines deleted at the
// band's top bring blank lines in at its bottom. The cursor is left unknown.
std::string shift_bytes(const Shift& s, int terminal_rows) {
    std::string out;
    const bool region = s.bottom != terminal_rows;
    if (region) out += "\x1b[" + std::to_string(s.top) + ";" + std::to_string(s.bottom) + "r";
    out += cup(s.top, 1) + csi(s.n, 'M');
    if (region) out += "\x1b[r";
    return out;
}

Baseline shifted(const Frame& last, const Shift& s) {
    Baseline base = Baseline::as_shown(last);
    for (int r = s.top; r <= s.bottom - s.n; ++r)
        base.source[static_cast<std::size_t>(r - 1)] = r + s.n - 1;
    for (int r = s.bottom - s.n + 1; r <= s.bottom; ++r)
        base.source[static_cast<std::size_t>(r - 1)] = -1;
    return base;
}

} // namespace

namespace {

// Appends to out what brings the terminal's cells and cursor from last to
// next, given the rows that differ between the two.
void append_cells(std::string& out, const ScreenImage* last, const ScreenImage& next,
                  const RowMask& changed, TerminalSize terminal, const TerminalCapabilities& caps) {
    const bool corner = terminal.rows == next.rows && terminal.cols == kCols;
    if (last) {
        const std::size_t start = out.size();
        Painter p(caps, next.cells, out);
        p.assume_cursor(last->cursor_row, last->cursor_col);
        Baseline base = Baseline::as_shown(last->cells);
        for (std::size_t r = 0; r < changed.size(); ++r) base.unchanged[r] = !changed[r];
        paint_cells(p, next, base, corner, caps);
        // A picture moved up by whole rows may cost less drawn by moving
        // the terminal's rows first. The lines that brings in reach across
        // the whole terminal: beside the picture they must come in black,
        // which takes erasing in colour.
        const bool beside = terminal.cols > kCols;
        if (beside && !caps.back_color_erase) return;
        if (const auto shift =
                best_shift(last->cells, next.cells, changed, next.rows, terminal.rows, caps)) {
            std::string moved;
            if (beside) Painter(caps, next.cells, moved).set_attribute(kOutside);
            moved += shift_bytes(*shift, terminal.rows);
            Painter q(caps, next.cells, moved);
            paint_cells(q, next, shifted(last->cells, *shift), corner, caps);
            if (moved.size() < out.size() - start) out.replace(start, std::string::npos, moved);
        }
        return;
    }
    // Every cell is written over what the terminal showed: clearing the
    // screen first would push a copy of it into a multiplexer's history.
    out += "\x1b[H";
    Painter p(caps, next.cells, out);
    p.assume_cursor(1, 1);
    paint_cells(p, next, Baseline::unknown(), corner, caps);
}

} // namespace

std::string render_screen(const ScreenImage* last, const ScreenImage& next,
                          const TerminalCapabilities& caps, TerminalSize terminal) {
    // A picture of another height shares no rows with this one.
    if (last && last->rows != next.rows) last = nullptr;
    // Each row is compared once, and what follows reads the result.
    const RowMask changed = last ? changed_rows(last->cells, next.cells, next.rows) : RowMask{};
    const bool cells_changed =
        std::any_of(changed.begin(), changed.end(), [](bool c) { return c; });
    const bool cursor_moved =
        last && (last->cursor_row != next.cursor_row || last->cursor_col != next.cursor_col);
    if (last && !cells_changed && !cursor_moved && last->cursor_visible == next.cursor_visible)
        return {};
    const bool hide = !next.cursor_visible && (!last || last->cursor_visible);
    const bool show = next.cursor_visible && (!last || !last->cursor_visible);
    std::string out;
    // Room for a whole paint, or for the few cells a key changes, so that
    // the bytes are gathered without moving them.
    out.reserve(last ? 512 : 4096);
    if (hide) out += caps.cursor_invisible;
    if (!last || cells_changed || cursor_moved)
        append_cells(out, last, next, changed, terminal, caps);
    if (show) out += caps.cursor_normal;
    return out;
}

namespace {

// The words of text in lines of at most width characters; a word longer
// than that is cut.
std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    if (width == 0) return lines;
    std::string line;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t to = text.find(' ', from);
        if (to == std::string::npos) to = text.size();
        std::string word(text.substr(from, to - from));
        from = to + 1;
        if (word.size() > width) word.resize(width);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

} // namespace

std::string render_too_small(std::string_view notice, int rows, int cols,
                             const TerminalCapabilities& caps) {
    // Never into the last column, where a terminal might wrap.
    const std::size_t room = cols < 2 ? 0 : static_cast<std::size_t>(cols - 1);
    std::vector<std::string> lines = wrapped(notice, room);
    if (lines.size() > static_cast<std::size_t>(std::max(rows, 0)))
        lines.resize(static_cast<std::size_t>(std::max(rows, 0)));
    std::string out = caps.cursor_invisible;
    const Frame none{};
    Painter p(caps, none, out);
    p.set_attribute(0x07);
    p.set_line_drawing(false);
    if (caps.back_color_erase) {
        // Erasing from the top-left corner down would push a copy of the
        // screen into a multiplexer's history: the first row is erased on
        // its own.
        if (rows > 1) out += "\x1b[2H\x1b[J";
        out += "\x1b[H\x1b[K"; // the cursor stays at the top-left corner
        for (std::size_t i = 0; i < lines.size(); ++i)
            out += (i == 0 ? std::string() : cup(static_cast<int>(i) + 1, 1)) + lines[i];
        return out;
    }
    // Erasing would fill with the terminal's default colours: blanks are
    // written instead, the bottom-right one only where that cannot scroll.
    const bool corner = caps.eat_newline_glitch || !caps.auto_right_margin;
    const bool margin_off =
        !corner && !caps.auto_margin_off.empty() && !caps.auto_margin_on.empty();
    for (int r = 1; r <= rows; ++r) {
        const std::size_t index = static_cast<std::size_t>(r - 1);
        std::string line = index < lines.size() ? lines[index] : std::string();
        const bool last = r == rows;
        const std::size_t width =
            last && !corner && !margin_off ? room : static_cast<std::size_t>(std::max(cols, 0));
        if (line.size() < width) line.append(width - line.size(), ' ');
        out += cup(r, 1);
        if (last && margin_off) out += caps.auto_margin_off;
        out += line;
        if (last && margin_off) out += caps.auto_margin_on;
    }
    return out;
}

std::string render_outside(TerminalSize terminal, int picture_rows,
                           const TerminalCapabilities& caps) {
    const int rows = terminal.rows, cols = terminal.cols;
    if (cols <= kCols && rows <= picture_rows) return {};
    std::string out;
    const Frame none{};
    Painter(caps, none, out).set_attribute(kOutside);
    if (caps.back_color_erase) {
        if (cols > kCols)
            for (int r = 1; r <= std::min(rows, picture_rows); ++r)
                out += cup(r, kCols + 1) + "\x1b[K";
        if (rows > picture_rows) out += cup(picture_rows + 1, 1) + "\x1b[J";
        return out;
    }
    // Erasing would fill with the terminal's default colours: blanks are
    // written instead, the bottom-right one only where that cannot scroll.
    const bool corner = caps.eat_newline_glitch || !caps.auto_right_margin;
    const bool margin_off =
        !corner && !caps.auto_margin_off.empty() && !caps.auto_margin_on.empty();
    for (int r = 1; r <= rows; ++r) {
        const int from = r <= picture_rows ? kCols + 1 : 1;
        if (from > cols) continue;
        const bool last = r == rows;
        const int width = cols - from + 1 - (last && !corner && !margin_off ? 1 : 0);
        out += cup(r, from);
        if (last && margin_off) out += caps.auto_margin_off;
        out.append(static_cast<std::size_t>(width), ' ');
        if (last && margin_off) out += caps.auto_margin_on;
    }
    return out;
}

std::string render_start(const TerminalCapabilities& caps) {
    const bool uses_line_drawing = std::any_of(caps.glyphs.begin(), caps.glyphs.end(),
                                               [](const Glyph& g) { return g.line_drawing; });
    return uses_line_drawing ? caps.line_drawing_enable : std::string();
}

std::string render_inline(std::string_view cp437_text, bool line_end, std::uint8_t attr,
                          const TerminalCapabilities& caps) {
    std::string out;
    const Frame none{};
    Painter p(caps, none, out);
    p.set_attribute(attr);
    for (char c : cp437_text) {
        const Glyph& g = caps.glyphs[static_cast<unsigned char>(c)];
        p.set_line_drawing(g.line_drawing);
        p.emit(g.bytes);
    }
    p.set_line_drawing(false);
    out += "\x1b[0m";
    if (line_end) out += "\r\n";
    return out;
}

std::string render_leave(const ScreenImage& image, const TerminalCapabilities& caps) {
    std::string out = cup(image.cursor_row, image.cursor_col) + "\x1b[0m";
    if (image.cursor_col != 1) out += "\r\n";
    return out + caps.cursor_normal;
}

std::string render_leave_notice(const TerminalCapabilities& caps) {
    return "\x1b[0m\r\n" + caps.cursor_normal;
}

ScreenImage image_of(const ScreenModel& model) {
    ScreenImage image;
    image.cells = model.cells();
    image.cursor_row = model.row();
    image.cursor_col = std::min(model.col(), kCols);
    image.cursor_visible = model.cursor_visible();
    return image;
}

ScreenImage view_of(const ScreenImage& whole, bool last_row_used, int terminal_rows) {
    if (terminal_rows >= kRows) return whole;
    ScreenImage view;
    view.rows = kRows - 1;
    const int top = last_row_used ? 2 : 1;
    std::copy(whole.cells.begin() + (top - 1), whole.cells.begin() + (top - 1) + view.rows,
              view.cells.begin());
    view.cursor_col = whole.cursor_col;
    view.cursor_row = std::clamp(whole.cursor_row - (top - 1), 1, view.rows);
    view.cursor_visible = whole.cursor_visible && whole.cursor_row - (top - 1) == view.cursor_row;
    return view;
}

} // namespace vt
