#pragma once
// The menu's own settings, as read from velotar.cfg. Numbers are kept exactly
// as read (7.5 stays 7.5) and rounded where they are used. There are no
// defaults in memory: a missing file is written with defaults and read back.

#include <string>

namespace vt {

struct MenuConfig {
    double title_fg = 0;
    double title_bg = 0;
    double status_text_color = 0;
    double frame_color_1 = 0;
    double frame_color_2 = 0;
    double label_color = 0;
    double value_color = 0;
    double fkey_fg = 0;
    double fkey_bg = 0;
    std::string sr_flag_color;
    double autostart_seconds = 0;
    double led_delay = 0;
    double scroll_delay = 0;
    std::string external_program;
    std::string escape_keyword;
};

} // namespace vt
