#pragma once
// Keys of the PC keyboard poll sent on to a program on the pseudo-terminal:
// each key text ("" never, one ASCII character, or character 0 and a scan
// code) is encoded by the terminal emulator as its terminal would send it,
// so that function and cursor keys work in the program. Characters from 0x80
// up are handed on as they were typed and never come here
// (console/key_text.h).

#include <vterm.h>

#include <string_view>

namespace vt {

// Encodes the key through vt's output; keys the emulator has no encoding for
// are dropped.
void send_key(VTerm* vt, std::string_view key);

} // namespace vt
