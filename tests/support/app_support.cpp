/*
 * Builds configuration texts by replacing numbered lines of the default one, and runs the
 * application on the headless platform, turning the two exceptions that cut a scenario short into
 * flags. When either flag is set, exit_code keeps its initial -1, since run() did not return.
 */
#include "tests/support/app_support.h"

#include "settings/config_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace vt::testing {

std::string config_with(const std::map<int, std::string>& lines) {
    const std::string text = default_config_text();
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        rows.push_back(text.substr(start, end - start));
    // Keys count from 1, so 39 replaces rows[38]; at() throws for 0 or a number past the last CR
    // LF line.
    for (const auto& [n, line] : lines) rows.at(n - 1) = line;
    std::string out;
    for (const auto& r : rows) out += r + "\r\n";
    return out;
}

std::string quick_config(const std::string& autostart) {
    return config_with({{39, autostart}, {41, "0"}, {43, "0"}});
}

ProgramRun::ProgramRun() : app(std::make_unique<App>(platform.platform())) {}

void ProgramRun::go() {
    try {
        exit_code = app->run();
    } catch (const ScriptExhausted&) {
        exhausted = true;
    } catch (const StopScenario&) {
        stopped = true;
    }
}

} // namespace vt::testing
