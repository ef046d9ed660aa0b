/*
 * Makes settings file contents and values for tests. Edited files start from a fixture, are split
 * into lines, changed by number and joined again; the parameter file is also spelled out line by
 * line, so that it can serve as an independent expectation.
 */
#include "tests/support/settings_files.h"

#include "console/testing/temp_dir.h"
#include "settings/credits.h"
#include "tests/support/crlf.h"

namespace vt::testing {

std::string fixture(const std::string& name) {
    return read_file(std::string(VELOTAR_TEST_DATA) + "/settings/" + name);
}

namespace {

std::string edited(const std::string& file, const FileLines& preset, const FileLines& lines) {
    std::vector<std::string> all = split_crlf(fixture(file));
    for (const FileLines* edits : {&preset, &lines}) {
        for (const auto& [number, text] : *edits)
            all.at(static_cast<std::size_t>(number - 1)) = text;
    }
    return join_crlf(all);
}

} // namespace

std::string config_with(const FileLines& preset, const FileLines& lines) {
    return edited("default.cfg", preset, lines);
}

std::string parameters_with(const FileLines& lines) {
    // kAsShipped is empty, so only the given lines change.
    return edited("default.dat", kAsShipped, lines);
}

DriverSettings default_settings() {
    return DriverSettings{"2", "1200", "800", "10", "YES", "1", "4", "38400", "NO\xff"};
}

std::string parameter_file_bytes(const std::vector<std::string>& values) {
    const std::string rule(54, '#');
    // One '#', 52 spaces and one '#' match the 54 characters of the rule.
    const std::string blank = "#" + std::string(52, ' ') + "#";
    const std::string title =
        "#  VELO-TAR v2.2  (Final)         " + std::string(kParameterCredit) + "    #";
    std::string text;
    for (const std::string& line :
         {rule, blank, title, blank,
          std::string("#  Deze file NIET editten of veranderen !!!!         #"), blank, rule}) {
        text += line + "\r\n";
    }
    for (const std::string& value : values) text += value + "\r\n";
    return text;
}

MenuConfig shipped_colours_config() {
    // Fields not assigned below keep the initial values MenuConfig gives them.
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

} // namespace vt::testing
