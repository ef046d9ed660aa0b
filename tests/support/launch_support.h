#pragma once
// Scenarios for the launch tests: the program on the headless platform in a
// fresh temporary directory, with the batch files captured while the command
// interpreter "runs" them, before they are deleted.

#include "app/application.h"
#include "console/testing/headless.h"
#include "console/testing/temp_dir.h"
#include "settings/driver_settings.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vt::testing {

bool exists(const std::string& name);

// The default velotar.cfg with some lines (numbered from 1) replaced, and with
// no autostart and no pauses unless those lines are given.
std::string config_with(std::map<int, std::string> lines = {});

// The parameters of the driver start's worked example (the file defaults).
DriverSettings example_settings();

// The lines of a CR LF text, without their line ends, and back.
std::vector<std::string> lines_of(const std::string& text);
std::string crlf(const std::vector<std::string>& lines);

// Passes each key it hands out to a hook first, so a test can look at the
// screen at the moment a key is read.
class WatchedKeys : public KeySource {
  public:
    explicit WatchedKeys(ScriptedKeys& inner) : inner_(inner) {}
    std::string poll() override;
    void wait(std::optional<Micros> deadline) override { inner_.wait(deadline); }
    std::function<void(const std::string&)> on_key;

  private:
    ScriptedKeys& inner_;
};

// What the command interpreter was asked to run, with the batch file it was
// given as it stood at that moment.
struct CommandSeen {
    std::string line;
    std::string script;
    Frame screen;
    int cursor_row;
    int cursor_col;
    int window_top;
    int window_bottom;
};

struct Scenario {
    TempDir dir;
    Headless platform;
    WatchedKeys keys{platform.keys};
    std::unique_ptr<App> app;
    std::vector<CommandSeen> commands;
    // Runs while a command "runs", after it has been recorded.
    std::function<void(const std::string&)> during_command;
    bool exhausted = false;

    // Writes velotar.cfg and velotar.dat.
    explicit Scenario(const std::string& config = config_with(),
                      const DriverSettings& settings = example_settings());
    void key(const std::string& k) { platform.keys.add(k); }
    // Runs the program until it ends or waits with no keys left.
    void go();
    ScreenModel& screen() { return app->console().model(); }
};

} // namespace vt::testing
