#include "console/commands/vterm_model_writer.h"

#include "console/commands/vterm_colors.h"
#include "console/commands/vterm_input_guard.h"
#include "console/commands/vterm_keys.h"
#include "console/cp437.h"
#include "console/key_text.h"

#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

namespace vt {

namespace {

VTermColor default_color(VTermColorType which) {
    VTermColor c;
    vterm_color_rgb(&c, 0, 0, 0);
    c.type = static_cast<std::uint8_t>(c.type | which);
    return c;
}

std::uint8_t cp437_of(char32_t cp) {
    if (cp == 0) return ' ';
    return unicode_to_cp437(cp).value_or('?');
}

std::string cursor_position(int row, int col) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

bool on_screen(int row, int col) {
    return row >= 0 && row < kRows && col >= 0 && col < kCols;
}

// The part of rect that lies on the screen (possibly empty).
VTermRect on_screen(VTermRect rect) {
    rect.start_row = std::clamp(rect.start_row, 0, kRows);
    rect.end_row = std::clamp(rect.end_row, rect.start_row, kRows);
    rect.start_col = std::clamp(rect.start_col, 0, kCols);
    rect.end_col = std::clamp(rect.end_col, rect.start_col, kCols);
    return rect;
}

} // namespace

class VtermModelWriter::Emulator : private VtermInputGuard::Sink {
  public:
    explicit Emulator(ScreenModel& model);
    ~Emulator() override;
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void feed(std::string_view bytes);
    void press(std::string_view key);
    std::string take_input();
    void finish();

  private:
    // libvterm is C: no exception may unwind through it. A callback keeps
    // what it failed with, the callbacks after it in the same call do
    // nothing, and the failure is raised once the library has returned.
    template <typename Body> static int guarded(void* self, Body body);
    void raise_failure();

    static const VTermStateCallbacks kCallbacks;
    static int on_putglyph(VTermGlyphInfo* info, VTermPos pos, void* self);
    static int on_movecursor(VTermPos pos, VTermPos oldpos, int visible, void* self);
    static int on_scrollrect(VTermRect rect, int downward, int rightward, void* self);
    static int on_moverect(VTermRect dest, VTermRect src, void* self);
    static int on_erase(VTermRect rect, int selective, void* self);
    static int on_initpen(void* self);
    static int on_settermprop(VTermProp prop, VTermValue* val, void* self);
    static int on_setpenattr(VTermAttr attr, VTermValue* val, void* self);
    static void on_output(const char* bytes, std::size_t len, void* self);

    void input(std::string_view bytes);
    // The guard's pieces.
    void pass(std::string_view bytes) override;
    void repeat(int count) override;
    void put_glyph(const VTermGlyphInfo& info, VTermPos pos);
    void move_cursor(VTermPos pos);
    void erase(VTermRect rect);
    void move_rect(VTermRect dest, VTermRect src);
    void set_alternate_screen(bool on);
    void update_attribute();
    Cell blank() const { return Cell{' ', attribute_}; }

    ScreenModel& model_;
    std::exception_ptr failure_;
    VTerm* vt_;
    VTermState* state_;
    VtermInputGuard guard_;
    std::string pending_input_;

    // The last character drawn (UTF-8) and its width, for the repeat.
    std::string last_glyph_;
    int last_width_ = 0;
    // The screen under the alternate one while that is shown.
    std::optional<Frame> main_screen_;

    // The pen, as the emulator reports it.
    VTermColor fg_{};
    VTermColor bg_{};
    bool bold_ = false;
    bool blink_ = false;
    bool reverse_ = false;
    std::uint8_t attribute_ = 0x07;

    // A character filled column 80 of this row and nothing has moved the
    // cursor since: the PC would already stand on the next row.
    bool wrap_due_ = false;
    int wrap_row_ = 0;
    // The model's cursor stood past the end of a row at the start; while
    // nothing happens it stays there.
    bool started_past_end_ = false;
    bool drawing_ = true;
    bool moved_ = false;
};

const VTermStateCallbacks VtermModelWriter::Emulator::kCallbacks = {
    &Emulator::on_putglyph,
    &Emulator::on_movecursor,
    &Emulator::on_scrollrect,
    &Emulator::on_moverect,
    &Emulator::on_erase,
    &Emulator::on_initpen,
    &Emulator::on_setpenattr,
    &Emulator::on_settermprop,
    nullptr, // bell
    nullptr, // resize: the screen stays 80x25
    nullptr, // setlineinfo
};

VtermModelWriter::Emulator::Emulator(ScreenModel& model)
    : model_(model), vt_(vterm_new(kRows, kCols)), fg_(default_color(VTERM_COLOR_DEFAULT_FG)),
      bg_(default_color(VTERM_COLOR_DEFAULT_BG)) {
    if (!vt_) throw std::bad_alloc();
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &Emulator::on_output, this);
    state_ = vterm_obtain_state(vt_);
    // The reset must come before any input, and it erases the screen through
    // the callbacks: they are installed only afterwards.
    vterm_state_reset(state_, 1);
    vterm_state_set_callbacks(state_, &kCallbacks, this);

    // The start leaves the model as it is: the emulator goes to the model's
    // cursor, and from past the end of a row into its own pending wrap at
    // column 80 (by writing a character that is not drawn), so that the next
    // character goes to the next row.
    started_past_end_ = model_.past_end();
    drawing_ = false;
    try {
        input(cursor_position(model_.row(), std::min(model_.col(), kCols)));
        if (started_past_end_) input(" ");
    } catch (...) {
        vterm_free(vt_);
        throw;
    }
    drawing_ = true;
    // The terminal's cursor shows while the command runs, unless the
    // command hides it.
    model_.set_cursor_visible(true);
}

VtermModelWriter::Emulator::~Emulator() {
    model_.set_cursor_visible(false);
    vterm_free(vt_);
}

template <typename Body> int VtermModelWriter::Emulator::guarded(void* self, Body body) {
    auto* e = static_cast<Emulator*>(self);
    if (e->failure_) return 1;
    try {
        return body(*e);
    } catch (...) {
        e->failure_ = std::current_exception();
        return 1;
    }
}

void VtermModelWriter::Emulator::raise_failure() {
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void VtermModelWriter::Emulator::input(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    raise_failure();
}

void VtermModelWriter::Emulator::feed(std::string_view bytes) {
    guard_.feed(bytes, *this);
}

void VtermModelWriter::Emulator::pass(std::string_view bytes) {
    // Line ends go in one at a time, so that a wrap that is due comes first.
    while (!bytes.empty()) {
        const std::size_t end = bytes.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            input(bytes);
            return;
        }
        input(bytes.substr(0, end));
        if (wrap_due_) input("\r\n");
        input(bytes.substr(end, 1));
        bytes.remove_prefix(end + 1);
    }
}

void VtermModelWriter::Emulator::repeat(int count) {
    if (last_glyph_.empty() || last_width_ < 1) return; // nothing to repeat
    // More than a screenful changes nothing more.
    const int times = std::min(count, kRows * kCols / last_width_);
    std::string run;
    run.reserve(last_glyph_.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) run += last_glyph_;
    input(run);
}

void VtermModelWriter::Emulator::press(std::string_view key) {
    // What was typed as it was sent needs no encoding; it joins the input in
    // its place among the encoded keys.
    if (typed_as_sent(key))
        pending_input_.append(key);
    else
        send_key(vt_, key);
    raise_failure();
}

std::string VtermModelWriter::Emulator::take_input() {
    return std::exchange(pending_input_, {});
}

void VtermModelWriter::Emulator::finish() {
    if (wrap_due_) input("\r\n");
    VTermPos pos;
    vterm_state_get_cursorpos(state_, &pos);
    if (started_past_end_ && !moved_)
        model_.set_cursor(model_.row(), kCols + 1);
    else
        model_.set_cursor(std::clamp(pos.row, 0, kRows - 1) + 1,
                          std::clamp(pos.col, 0, kCols - 1) + 1);
}

void VtermModelWriter::Emulator::put_glyph(const VTermGlyphInfo& info, VTermPos pos) {
    moved_ = true;
    const int width = info.width;
    // Zero-width characters leave no cell of their own.
    if (width < 1 || !on_screen(pos.row, pos.col)) return;
    last_glyph_.clear();
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && info.chars[i] != 0; ++i)
        append_utf8(last_glyph_, info.chars[i]);
    last_width_ = width;
    model_.put_cell(pos.row + 1, pos.col + 1, Cell{cp437_of(info.chars[0]), attribute_});
    // The PC has no double-width cells: the second half stays blank.
    for (int i = 1; i < width && pos.col + i < kCols; ++i)
        model_.put_cell(pos.row + 1, pos.col + 1 + i, blank());
    wrap_due_ = pos.col + width >= kCols;
    wrap_row_ = pos.row;
}

void VtermModelWriter::Emulator::move_cursor(VTermPos pos) {
    moved_ = true;
    pos.row = std::clamp(pos.row, 0, kRows - 1);
    pos.col = std::clamp(pos.col, 0, kCols - 1);
    if (wrap_due_ && (pos.row != wrap_row_ || pos.col != kCols - 1)) wrap_due_ = false;
    model_.set_cursor(pos.row + 1, pos.col + 1);
}

void VtermModelWriter::Emulator::erase(VTermRect rect) {
    rect = on_screen(rect);
    for (int r = rect.start_row; r < rect.end_row; ++r)
        for (int c = rect.start_col; c < rect.end_col; ++c) model_.put_cell(r + 1, c + 1, blank());
}

void VtermModelWriter::Emulator::move_rect(VTermRect dest, VTermRect src) {
    // Cells that would come from or go to outside the screen are left out.
    const int rows = src.end_row - src.start_row;
    const int cols = src.end_col - src.start_col;
    if (rows <= 0 || cols <= 0 || rows > kRows || cols > kCols) return;
    Frame copy = model_.cells();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const int from_row = src.start_row + r, from_col = src.start_col + c;
            const int to_row = dest.start_row + r, to_col = dest.start_col + c;
            if (!on_screen(from_row, from_col) || !on_screen(to_row, to_col)) continue;
            model_.put_cell(to_row + 1, to_col + 1, copy[from_row][from_col]);
        }
    }
}

void VtermModelWriter::Emulator::set_alternate_screen(bool on) {
    if (on && !main_screen_) {
        main_screen_ = model_.cells();
    } else if (!on && main_screen_) {
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) model_.put_cell(r + 1, c + 1, (*main_screen_)[r][c]);
        main_screen_.reset();
    }
}

void VtermModelWriter::Emulator::update_attribute() {
    int fg = pc_foreground(state_, fg_);
    int bg = pc_background(state_, bg_);
    // Bold shows as the bright colour, as the PC's ANSI driver showed it.
    if (bold_ && fg < 8) fg += 8;
    if (reverse_) {
        const int swapped = bg;
        bg = fg & 7;
        fg = swapped;
    }
    attribute_ = static_cast<std::uint8_t>(bg * 16 + fg + (blink_ ? 0x80 : 0));
}

int VtermModelWriter::Emulator::on_putglyph(VTermGlyphInfo* info, VTermPos pos, void* self) {
    return guarded(self, [&](Emulator& e) {
        if (e.drawing_) e.put_glyph(*info, pos);
        return 1;
    });
}

int VtermModelWriter::Emulator::on_movecursor(VTermPos pos, VTermPos, int, void* self) {
    return guarded(self, [&](Emulator& e) {
        if (e.drawing_) e.move_cursor(pos);
        return 1;
    });
}

int VtermModelWriter::Emulator::on_scrollrect(VTermRect rect, int downward, int rightward,
                                              void* self) {
    return guarded(self, [&](Emulator& e) {
        rect = on_screen(rect);
        if (rect.start_row == rect.end_row || rect.start_col == rect.end_col) return 1;
        // Whole rows scroll in the model itself; anything narrower is moved
        // and erased cell by cell through the other callbacks.
        if (rightward != 0 || rect.start_col != 0 || rect.end_col != kCols) return 0;
        const int height = rect.end_row - rect.start_row;
        e.model_.scroll(rect.start_row + 1, rect.end_row, std::clamp(downward, -height, height),
                        e.blank());
        return 1;
    });
}

int VtermModelWriter::Emulator::on_moverect(VTermRect dest, VTermRect src, void* self) {
    return guarded(self, [&](Emulator& e) {
        e.move_rect(dest, src);
        return 1;
    });
}

int VtermModelWriter::Emulator::on_erase(VTermRect rect, int, void* self) {
    return guarded(self, [&](Emulator& e) {
        e.erase(rect);
        return 1;
    });
}

int VtermModelWriter::Emulator::on_initpen(void* self) {
    return guarded(self, [](Emulator& e) {
        e.fg_ = default_color(VTERM_COLOR_DEFAULT_FG);
        e.bg_ = default_color(VTERM_COLOR_DEFAULT_BG);
        e.bold_ = e.blink_ = e.reverse_ = false;
        e.update_attribute();
        return 1;
    });
}

int VtermModelWriter::Emulator::on_settermprop(VTermProp prop, VTermValue* val, void* self) {
    // Title, cursor shape and the like have no form on the PC.
    return guarded(self, [&](Emulator& e) {
        if (prop == VTERM_PROP_ALTSCREEN) e.set_alternate_screen(val->boolean != 0);
        if (prop == VTERM_PROP_CURSORVISIBLE) e.model_.set_cursor_visible(val->boolean != 0);
        return 1;
    });
}

int VtermModelWriter::Emulator::on_setpenattr(VTermAttr attr, VTermValue* val, void* self) {
    return guarded(self, [&](Emulator& e) {
        switch (attr) {
        case VTERM_ATTR_BOLD:
            e.bold_ = val->boolean != 0;
            break;
        case VTERM_ATTR_BLINK:
            e.blink_ = val->boolean != 0;
            break;
        case VTERM_ATTR_REVERSE:
            e.reverse_ = val->boolean != 0;
            break;
        case VTERM_ATTR_FOREGROUND:
            e.fg_ = val->color;
            break;
        case VTERM_ATTR_BACKGROUND:
            e.bg_ = val->color;
            break;
        default:
            return 1;
        }
        e.update_attribute();
        return 1;
    });
}

void VtermModelWriter::Emulator::on_output(const char* bytes, std::size_t len, void* self) {
    guarded(self, [&](Emulator& e) {
        e.pending_input_.append(bytes, len);
        return 1;
    });
}

VtermModelWriter::VtermModelWriter(ScreenModel& model)
    : emulator_(std::make_unique<Emulator>(model)) {}

VtermModelWriter::~VtermModelWriter() = default;

void VtermModelWriter::feed(std::string_view bytes) {
    emulator_->feed(bytes);
}

void VtermModelWriter::press(std::string_view key) {
    emulator_->press(key);
}

std::string VtermModelWriter::take_input() {
    return emulator_->take_input();
}

void VtermModelWriter::finish() {
    emulator_->finish();
}

} // namespace vt
