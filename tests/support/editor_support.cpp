/*
 * Supplies fixed settings and file texts for the editor tests. The parameter file is spelled out
 * byte by byte as an expected value, while the quick configuration is derived from the default
 * text by finding comment lines, not by line number.
 */
#include "tests/support/editor_support.h"

#include "settings/config_file.h"
#include "settings/credits.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace vt::testing {

DriverSettings stored_defaults() {
    return DriverSettings{"2", "1200", "800", "10", "YES", "1", "4", "38400", "NO\xff"};
}

std::string parameter_file_bytes(const std::vector<std::string>& values) {
    const std::string rule(54, '#');
    // 1 + 52 + 1 characters, the same width as the 54 of the rule; the title's width also depends
    // on the length of kParameterCredit.
    const std::string blank = "#" + std::string(52, ' ') + "#";
    const std::string title =
        "#  VELO-TAR v2.2  (Final)         " + std::string(kParameterCredit) + "    #";
    std::string text;
    for (const std::string& line :
         {rule, blank, title, blank,
          std::string("#  Deze file NIET editten of veranderen !!!!         #"), blank, rule}) {
        text += line + "\r\n";
    }
    // The values follow the seven header lines, so nine of them make a file of 16 lines.
    for (const std::string& value : values) text += value + "\r\n";
    return text;
}

MenuConfig screen_config() {
    MenuConfig config;
    config.title_fg = 15;
    config.title_bg = 1;
    config.status_text_color = 0;
    config.frame_color_1 = 7;
    config.frame_color_2 = 8;
    config.label_color = 3;
    config.value_color = 15;
    config.fkey_fg = 0;
    config.fkey_bg = 3;
    config.sr_flag_color = "B";
    config.external_program = "Command.com";
    return config;
}

std::string quick_config_text() {
    // The value line follows the comment that names it.
    const std::pair<const char*, const char*> overrides[] = {
        {"# Timer autostart", "0"},
        {"# Delay time van LED", "0"},
        {"# Delay time weg scrollen", "0"},
    };
    std::istringstream in(default_config_text());
    std::string out;
    std::string line;
    const char* replace_next = nullptr;
    while (std::getline(in, line)) {
        // getline removes only the LF; a CR left here would be doubled when the line end is added
        // back.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Checked before the comments are matched, so a match takes effect on the line after it
        // and for that line only.
        if (replace_next != nullptr) {
            line = replace_next;
            replace_next = nullptr;
        }
        for (const auto& [comment, value] : overrides) {
            // Only the start of the line has to match; a comment that is not found leaves its
            // value unchanged without an error.
            if (line.starts_with(comment)) replace_next = value;
        }
        out += line + "\r\n";
    }
    return out;
}

} // namespace vt::testing
