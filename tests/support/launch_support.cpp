/*
 * Builds a launch scenario: writes the two settings files, wires an App to the headless platform
 * with a watched key source, and records the commands it runs. The constructor must finish before
 * go, which runs the App until it returns or the scripted keys run out.
 */
#include "tests/support/launch_support.h"

#include "settings/config_file.h"
#include "settings/parameter_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace vt::testing {

bool exists(const std::string& name) {
    return std::filesystem::exists(name);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text after the last CR LF counts as a line: "a\r\nb" gives "a" and "b", while "a\r\n" gives
    // "a" alone.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string crlf(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

std::string config_with(std::map<int, std::string> lines) {
    lines.try_emplace(39, "0");
    lines.try_emplace(41, "0");
    lines.try_emplace(43, "0");
    std::vector<std::string> rows = lines_of(default_config_text());
    for (const auto& [n, line] : lines) rows.at(n - 1) = line;
    return crlf(rows);
}

DriverSettings example_settings() {
    return {"2", "1200", "800", "10", "YES", "1", "4", "38400", std::string("NO\xff")};
}

std::string WatchedKeys::poll() {
    std::string k = inner_.poll();
    if (!k.empty() && on_key) on_key(k);
    return k;
}

Scenario::Scenario(const std::string& config, const DriverSettings& settings) {
    write_file("velotar.cfg", config);
    write_file("velotar.dat", parameter_file_text(settings));
    Platform p = platform.platform();
    // The App reads from the wrapper in place of the platform's own keys, which is what makes
    // on_key fire.
    app = std::make_unique<App>(Platform{p.clock, keys, p.display, p.leds, p.commands});
    platform.commands.on_run = [this](const std::string& line, ScreenModel& model) {
        // Any other line is taken as a file name itself; if no such file exists, the script is
        // recorded as empty.
        const std::string script = line == "call extern.bat" ? "extern.bat" : line;
        commands.push_back({line, exists(script) ? read_file(script) : std::string(), model.cells(),
                            model.row(), model.col(), model.window_top(), model.window_bottom()});
        if (during_command) during_command(line);
    };
}

void Scenario::go() {
    try {
        app->run();
    } catch (const ScriptExhausted&) {
        exhausted = true;
    }
}

} // namespace vt::testing
