#pragma once
// Look-ups in the terminfo entry of TERM, by capability name. Kept apart
// because terminfo's header defines a macro for every capability name.

#include <optional>
#include <string>

namespace vt::terminfo {

// Loads TERM's entry once; false when there is none, and for the entry of a
// printing terminal, which the library declines to load.
bool load();
// Whether TERM's entry names a printing terminal (hc).
bool printing_terminal();
// The string capability, empty when absent.
std::string string_cap(const char* name);
bool flag_cap(const char* name);
// The number capability, none when absent.
std::optional<int> number_cap(const char* name);
// The string capability with its parameters filled in, empty when absent.
std::string expand_cap(const char* name, int p1, int p2 = 0);

} // namespace vt::terminfo
