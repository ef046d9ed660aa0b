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

#include "console/screen_model.h"

#include <memory>
#include <string>
#include <string_view>

namespace vt {

class VtermModelWriter {
  public:
    // The emulator starts at the model's cursor; a cursor past the end of a
    // row stays there until something is written. The model's cursor shows
    // for as long as the writer lives, as far as the command lets it.
    explicit VtermModelWriter(ScreenModel& model);
    ~VtermModelWriter();
    VtermModelWriter(const VtermModelWriter&) = delete;
    VtermModelWriter& operator=(const VtermModelWriter&) = delete;

    // Output of the command.
    void feed(std::string_view bytes);
    // A key text of a command's keyboard (console/key_text.h), encoded for
    // the command; characters typed as sent are handed on unchanged.
    void press(std::string_view key);
    // Bytes for the command's input: encoded keys and the emulator's answers
    // to the command's queries. Taking them empties the queue.
    std::string take_input();
    // The command has ended: a wrap still due is given, and the model's
    // cursor is where the command left it.
    void finish();

  private:
    // The emulator and what the writer keeps of it, libvterm's types being
    // its own business.
    class Emulator;
    std::unique_ptr<Emulator> emulator_;
};

} // namespace vt
