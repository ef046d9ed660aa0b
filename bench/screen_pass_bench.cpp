// One pass of the main loop's redraw on the screen model: the key bar and both
// status panels, about seventy located writes, as the idle menu repeats them.

#include "console/console.h"
#include "console/testing/headless.h"
#include "screens/main_screen.h"
#include "screens/status_panels.h"
#include "settings/driver_settings.h"
#include "settings/menu_config.h"

#include <benchmark/benchmark.h>

namespace {

vt::MenuConfig default_colours() {
    vt::MenuConfig c;
    c.title_fg = 15;
    c.title_bg = 1;
    c.status_text_color = 0;
    c.frame_color_1 = 7;
    c.frame_color_2 = 8;
    c.label_color = 3;
    c.value_color = 15;
    c.fkey_fg = 0;
    c.fkey_bg = 3;
    return c;
}

vt::DriverSettings default_settings() {
    return {"2", "1200", "800", "10", "YES", "1", "4", "38400", "NO\xFF"};
}

// The main loop's redraw, repeated; with the autostart timer on, every write
// also checks the clock.
void run_passes(benchmark::State& state, bool timer_on) {
    vt::testing::Headless platform;
    vt::Console console(platform.platform());
    const vt::MenuConfig config = default_colours();
    const vt::DriverSettings settings = default_settings();
    console.console_screen_mode(0);
    vt::draw_title_bar(console, config);
    if (timer_on) console.interval_timer_start(86400, [] {});
    for (auto _ : state) {
        vt::draw_key_bar(console, config);
        vt::draw_pctnc_panel(console, config);
        vt::draw_pctnc_values(console, settings);
        vt::draw_tfpcx_panel(console, config);
        vt::draw_tfpcx_values(console, settings);
        benchmark::DoNotOptimize(console.model().generation());
    }
}

void BM_MainLoopPass(benchmark::State& state) {
    run_passes(state, false);
}
BENCHMARK(BM_MainLoopPass);

void BM_MainLoopPassTimerOn(benchmark::State& state) {
    run_passes(state, true);
}
BENCHMARK(BM_MainLoopPassTimerOn);

} // namespace

BENCHMARK_MAIN();
