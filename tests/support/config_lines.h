#pragma once
// velotar.cfg's lines by what they hold, as the shipped file lays them out
// (numbered from 1): a box of comments on lines 1 to 16, then each setting,
// named as in MenuConfig, on the line below the comment that names it. Tests
// and benchmarks change the file by these names, never by bare numbers.

namespace vt::testing::cfg {

inline constexpr int line_count = 49;
inline constexpr int box_top = 1, box_bottom = 16;
inline constexpr int title_fg = 19, title_bg = 21, status_text_color = 23, frame_color_1 = 25,
                     frame_color_2 = 27, label_color = 29, value_color = 31, fkey_fg = 33,
                     fkey_bg = 35, sr_flag_color = 37, autostart_seconds = 39, led_delay = 41,
                     scroll_delay = 43, external_program = 47, escape_keyword = 49;

// The comment line above a setting.
constexpr int comment_of(int setting) {
    return setting - 1;
}

} // namespace vt::testing::cfg
