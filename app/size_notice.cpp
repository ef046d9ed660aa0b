#include "app/size_notice.h"

#include "console/console.h"
#include "console/key_text.h"

#include <array>

namespace vt {

namespace {

std::string size_text(TerminalSize size) {
    return std::to_string(size.cols) + "x" + std::to_string(size.rows);
}

// The keys that leave the notice, upper-cased as the main loop reads them
// (Ctrl+F7, which the menu takes as F10, quits here too): F10, and those that
// every terminal passes on, for the terminals that keep F10 for a menu bar.
const std::array<std::string, 4>& quit_keys() {
    static const std::array<std::string, 4> keys = {extended_key(scan::f10), kEscapeKey, "Q",
                                                    std::string(1, '\x03')};
    return keys;
}

} // namespace

std::string MenuSizeNotice::text(TerminalSize found, TerminalSize needed) const {
    return "Please make this terminal at least " + size_text(needed) + " (it is " +
           size_text(found) + "). (F10 or Esc quits)";
}

void MenuSizeNotice::key(const std::string& key) const {
    std::string upper = key;
    upper_case_key(upper);
    for (const std::string& quit : quit_keys())
        if (upper == quit) throw ProgramEnd{ExitStatus::success};
}

} // namespace vt
