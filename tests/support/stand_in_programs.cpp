/*
 * Writes shell scripts that log their calls, and reads that log back. Writing a script and reading
 * the log must happen in the same working directory, since each looks up calls.log from the
 * current one.
 */
#include "tests/support/stand_in_programs.h"

#include "console/testing/temp_dir.h"

#include <sys/stat.h>

#include <filesystem>
#include <sstream>

namespace vt::testing {

void write_executable(const std::string& name, const std::string& bytes) {
    write_file(name, bytes);
    ::chmod(name.c_str(), 0755);
}

void write_stand_in(const std::string& name) {
    // Absolute, so the script still finds it when run from elsewhere.
    const std::string log = (std::filesystem::current_path() / "calls.log").string();
    // Called as tfpcx with a and b, it logs tfpcx|a|b.
    write_executable(name, "#!/bin/sh\n"
                           "{ printf '%s' '" +
                               std::filesystem::path(name).filename().string() +
                               "'; for a in \"$@\"; do printf '|%s' \"$a\"; done; echo; } >> '" +
                               log + "'\necho 'out of " +
                               std::filesystem::path(name).filename().string() + "'\n");
}

std::vector<std::string> calls() {
    std::vector<std::string> lines;
    std::istringstream in(read_file("calls.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

} // namespace vt::testing
