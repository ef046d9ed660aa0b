#include "console/terminal/terminfo.h"

#include <term.h>

namespace vt::terminfo {

namespace {

enum class Entry { loaded, printing, none };

Entry entry() {
    static const Entry found = [] {
        int err = 0;
        // Only the entry is read. Given no terminal, the library leaves the
        // terminal's modes and size alone: the session sets and asks for
        // those itself, and four mode queries and a size query fewer at
        // every start are work the program would only repeat.
        const bool set_up = setupterm(nullptr, -1, &err) == 0;
        // The library finds a printing terminal's entry (err 1) but fails.
        if (err != 1) return Entry::none;
        return set_up ? Entry::loaded : Entry::printing;
    }();
    return found;
}

} // namespace

bool load() {
    return entry() == Entry::loaded;
}

bool printing_terminal() {
    return entry() == Entry::printing;
}

std::string string_cap(const char* name) {
    if (!load()) return {};
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    return s;
}

bool flag_cap(const char* name) {
    return load() && tigetflag(name) > 0;
}

std::optional<int> number_cap(const char* name) {
    if (!load()) return std::nullopt;
    const int n = tigetnum(name);
    if (n < 0) return std::nullopt;
    return n;
}

std::string expand_cap(const char* name, int p1, int p2) {
    const std::string cap = string_cap(name);
    if (cap.empty()) return {};
    const char* s = tiparm(cap.c_str(), p1, p2);
    return s ? std::string(s) : std::string();
}

} // namespace vt::terminfo
