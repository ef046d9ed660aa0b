#pragma once
// A terminal emulator (libvterm's state layer) that draws straight onto the
// PC screen model: what a command writes lands at the model's cursor, over
// what the program drew, in the PC's 16 colours and code page 437, and
// scrolls the whole screen, as command output did on the PC.
//
// Whatever the command writes passes the input guard first, and every cell
// the emulator names is checked against the 80x25 screen: no output can make
// the writer touch anything outside the model, or run for longer than the
// cells it can change. The alternate screen of full-screen programs is kept
// as a terminal keeps it: entering it saves the screen, leaving restores it.
//
// The PC moved to the next row as soon as a character filled column 80; the
// emulator holds a pending wrap there instead. The writer keeps track of it
// and gives the wrap when a line end follows or the command ends, so an
// 80-character line followed by CR LF leaves an empty row, as on the PC.

#include "console/commands/vterm_input_guard.h"
#include "console/screen_model.h"

#include <vterm.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

class VtermModelWriter : private VtermInputGuard::Sink {
  public:
    // The emulator starts at the model's cursor; a cursor past the end of a
    // row stays there until something is written.
    explicit VtermModelWriter(ScreenModel& model);
    ~VtermModelWriter() override;
    VtermModelWriter(const VtermModelWriter&) = delete;
    VtermModelWriter& operator=(const VtermModelWriter&) = delete;

    // Output of the command.
    void feed(std::string_view bytes);
    // A key text of the PC keyboard poll, encoded for the command.
    void press(std::string_view key);
    // Bytes for the command's input: encoded keys and the emulator's answers
    // to the command's queries. Taking them empties the queue.
    std::string take_input();
    // The command has ended: a wrap still due is given, and the model's
    // cursor is where the command left it.
    void finish();

  private:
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

} // namespace vt
