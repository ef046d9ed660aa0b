#pragma once
// The menu's size notice: what it asks of the operator, and the keys that
// leave it. Nothing is done blind: behind the notice no key acts on the
// hidden screen, and the quit key ends the program at once.

#include "console/size_notice.h"

#include <string>

namespace vt {

class MenuSizeNotice : public SizeNotice {
  public:
    std::string text(TerminalSize found, TerminalSize needed) const override;
    void key(const std::string& key) const override;
};

} // namespace vt
