#include "app/size_notice.h"

#include "console/console.h"
#include "console/key_text.h"

namespace vt {

namespace {

std::string size_text(TerminalSize size) {
    return std::to_string(size.cols) + "x" + std::to_string(size.rows);
}

} // namespace

std::string MenuSizeNotice::text(TerminalSize found, TerminalSize needed) const {
    return "Please make this terminal at least " + size_text(needed) + " (it is " +
           size_text(found) + "). (F10 quits)";
}

void MenuSizeNotice::key(const std::string& key) const {
    if (key == extended_key(scan::f10)) throw ProgramEnd{ExitStatus::success};
}

} // namespace vt
