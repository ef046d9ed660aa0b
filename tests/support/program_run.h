#pragma once
// The whole program on the headless platform, in a fresh temporary directory:
// scripted keys, a virtual clock, and every command it runs recorded with the
// batch file it was given as that file stood at that moment.

#include "app/application.h"
#include "console/testing/headless.h"
#include "console/testing/temp_dir.h"
#include "settings/driver_settings.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vt::testing {

// Stops a run from inside a callback (while a command "runs", say).
struct StopScenario {};

// Passes each key it hands out to a hook first, so that a test can look at
// the screen at the moment a key is read.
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
// given and the screen as they stood at that moment.
struct CommandSeen {
    std::string line;
    std::string script;
    Frame screen;
    int cursor_row;
    int cursor_col;
    int window_top;
    int window_bottom;
};

struct ProgramRun {
    TempDir dir;
    Headless platform;
    WatchedKeys keys{platform.keys};
    std::unique_ptr<App> app;
    std::vector<CommandSeen> commands;
    // Runs while a command "runs", after it has been recorded; it may throw
    // StopScenario, or a RunError as the command's failure.
    std::function<void(const std::string&)> during_command;
    bool exhausted = false;
    bool stopped = false;
    int exit_code = -1;

    // With no files: the test writes velotar.cfg and velotar.dat itself, or
    // the program meets their absence.
    ProgramRun();
    // Writes velotar.cfg as given and velotar.dat with these settings.
    explicit ProgramRun(const std::string& config, const DriverSettings& settings);
    explicit ProgramRun(const std::string& config);

    void key(const std::string& k) { platform.keys.add(k); }
    // Runs the program until it ends, the keys run out while it waits, or a
    // callback stops it.
    void go();
    ScreenModel& screen() { return app->console().model(); }
    // The one command the run ran; throws, failing the test, when it ran
    // none or several.
    const CommandSeen& only_command() const;
};

} // namespace vt::testing
