#pragma once
// The menu's size notice: what it asks of the operator, and the keys that
// leave it. Nothing is done blind: behind the notice no key acts on the
// hidden screen, and F10, Escape, q and Ctrl+C end the program at once, with
// success, as F10 does on the menu (but with no wipe and nothing saved).

#include "console/size_notice.h"

#include <string>

namespace vt {

class MenuSizeNotice : public SizeNotice {
  public:
    std::string text(TerminalSize found, TerminalSize needed) const override;
    void key(const std::string& key) const override;
};

} // namespace vt
