#pragma once
// The notice on row 25 when a batch file's run ended with the interpreter's
// finding that one of its programs could not be run, or when the interpreter
// itself could not be started: over the screen as the command left it, in
// the key bar's colours, until a key takes it away.

#include "console/command_status.h"
#include "console/console.h"
#include "settings/menu_config.h"

#include <string>
#include <string_view>

namespace vt {

// "runpctnc.bat: a program was not found - press a key", or "... could not
// be started - ...".
std::string command_failure_text(std::string_view script, CommandFailure failure);

// "/usr/local/bin/mycmd: the interpreter was not found - press a key", or
// "... could not be started - ...". The name is read as UTF-8 and shown in
// code page 437 ('?' for what the PC lacks, and for control codes); one too
// long for the row is cut at its start, behind "...".
std::string interpreter_failure_text(std::string_view program, CommandFailure failure);

// Show the notice and wait for one key, which does nothing else. The caller
// has the interval timer off, so nothing starts by itself meanwhile: a
// station whose driver (or interpreter) is missing does not retry unseen.
void show_command_failure(Console& console, const MenuConfig& config, std::string_view script,
                          CommandFailure failure);
void show_interpreter_failure(Console& console, const MenuConfig& config, std::string_view program,
                              CommandFailure failure);

} // namespace vt
