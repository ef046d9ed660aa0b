// One pass of the main loop's redraw on the screen model: the key bar and both
// status panels, about seventy located writes, as the idle menu repeats them,
// with the machine's clock behind the console (with the autostart timer on,
// every write reads it). The presented cases add the way to the terminal: the
// real presenter and renderer into a byte buffer, for a frame that changed
// nothing (what an idle menu costs) and for one that changed a value (what a
// key in the editor costs), and the whole screen painted afresh.

#include "app/size_notice.h"
#include "console/console.h"
#include "console/terminal/capabilities.h"
#include "console/terminal/output.h"
#include "console/terminal/presenter.h"
#include "console/terminal/render.h"
#include "console/terminal/system_clock.h"
#include "console/testing/headless.h"
#include "console/testing/temp_dir.h"
#include "screens/main_screen.h"
#include "screens/status_panels.h"
#include "settings/config_file.h"
#include "settings/driver_settings.h"
#include "settings/menu_config.h"
#include "settings/parameter_file.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// velotar.cfg as the program writes it on its first start, read back.
vt::MenuConfig shipped_config() {
    const vt::testing::TempDir dir;
    vt::testing::write_file(vt::kConfigFileName, vt::default_config_text());
    vt::MenuConfig config;
    vt::read_config(config);
    return config;
}

// velotar.dat as the program writes it when it is missing, read back.
vt::DriverSettings default_settings() {
    const vt::testing::TempDir dir;
    vt::write_default_parameters();
    vt::DriverSettings settings;
    vt::read_parameters(settings);
    return settings;
}

// The headless stand-ins, but the machine's clock.
struct Bench {
    vt::testing::Headless headless;
    vt::SystemClock clock;
    vt::Platform platform{clock, headless.keys, headless.display, headless.leds, headless.commands};
    vt::Console console{platform};
    vt::MenuConfig config = shipped_config();

    explicit Bench(bool timer_on) {
        console.console_screen_mode(0);
        vt::draw_title_bar(console, config);
        if (timer_on) console.interval_timer_start(86400, [] {});
    }

    void pass(const vt::DriverSettings& settings) {
        vt::draw_key_bar(console, config);
        vt::draw_pctnc_panel(console, config);
        vt::draw_pctnc_values(console, settings);
        vt::draw_tfpcx_panel(console, config);
        vt::draw_tfpcx_values(console, settings);
    }
};

void run_passes(benchmark::State& state, bool timer_on) {
    Bench b(timer_on);
    const vt::DriverSettings settings = default_settings();
    for (auto _ : state) {
        b.pass(settings);
        benchmark::DoNotOptimize(b.console.model().generation());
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

// The pass, then the model presented to an xterm through the real presenter.
// changed: every pass shows the other of two baud rates, as Right and Left do
// in the editor.
void run_presented_passes(benchmark::State& state, bool changed) {
    Bench b(true);
    vt::StringOutput out;
    const vt::MenuSizeNotice notice;
    vt::TerminalPresenter presenter(out, vt::xterm_capabilities(), vt::TerminalSize{}, notice);
    vt::DriverSettings settings[2] = {default_settings(), default_settings()};
    settings[1].pctnc_baud = "19200";
    b.pass(settings[0]);
    presenter.present(b.console.model()); // takes the terminal over
    std::size_t bytes = 0, frames = 0;
    int which = 0;
    for (auto _ : state) {
        if (changed) which ^= 1;
        out.text.clear();
        b.pass(settings[which]);
        presenter.present(b.console.model());
        bytes += out.text.size();
        ++frames;
        benchmark::DoNotOptimize(out.text.data());
    }
    state.counters["bytes_per_frame"] =
        frames == 0 ? 0 : static_cast<double>(bytes) / static_cast<double>(frames);
}

void BM_PassPresentedUnchanged(benchmark::State& state) {
    run_presented_passes(state, false);
}
BENCHMARK(BM_PassPresentedUnchanged);

void BM_PassPresentedChanged(benchmark::State& state) {
    run_presented_passes(state, true);
}
BENCHMARK(BM_PassPresentedChanged);

// The whole main screen painted onto a terminal that shows nothing known (the
// first picture, and every repaint after a resize or a command).
void BM_FullScreenRendered(benchmark::State& state) {
    Bench b(false);
    b.pass(default_settings());
    const vt::ScreenImage image = vt::image_of(b.console.model());
    const vt::TerminalCapabilities caps = vt::xterm_capabilities();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string out = vt::render_screen(nullptr, image, caps);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_frame"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FullScreenRendered);

} // namespace

BENCHMARK_MAIN();
