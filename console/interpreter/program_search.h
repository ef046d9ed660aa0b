#pragma once
// Finding the program a command word names, the way the PC found it: in the
// current directory first and then along PATH, the name compared without
// regard to case and with or without one of the extensions .com, .exe and
// .bat. A word holding a '/' is looked up in that directory only.

#include <optional>
#include <string>
#include <string_view>

namespace vt::cmd {

struct Program {
    std::string path;
    bool batch = false; // a .bat file, run line by line by the interpreter
};

std::optional<Program> find_program(std::string_view word);

} // namespace vt::cmd
