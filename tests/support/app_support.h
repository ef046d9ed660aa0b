#pragma once
// A program run on the headless platform, in a fresh temporary directory.

#include "app/application.h"
#include "console/testing/headless.h"
#include "console/testing/temp_dir.h"

#include <map>
#include <memory>
#include <string>

namespace vt::testing {

// Stops a scenario from inside a callback (a command "running", say).
struct StopScenario {};

// The default velotar.cfg with some of its lines (numbered from 1) replaced.
std::string config_with(const std::map<int, std::string>& lines);
// Quick effects: the default file with led_delay and scroll_delay 0 and the
// given autostart time.
std::string quick_config(const std::string& autostart = "0");

struct ProgramRun {
    TempDir dir;
    Headless platform;
    std::unique_ptr<App> app;
    bool exhausted = false;
    bool stopped = false;
    int exit_code = -1;

    ProgramRun();
    // Runs the program until it ends, the keys run out while it waits, or a
    // callback stops it.
    void go();
    ScreenModel& screen() { return app->console().model(); }
};

} // namespace vt::testing
