/*
 * Runs the App on the headless platform and keeps what a test wants to know afterwards: the
 * commands with their batch files and screens, and how the run ended. Constructors wire the key
 * wrapper and the command hook before go starts the program.
 */
#include "tests/support/program_run.h"

#include "settings/parameter_file.h"
#include "tests/support/settings_files.h"

#include <stdexcept>
#include <string>

namespace vt::testing {

std::string WatchedKeys::poll() {
    std::string k = inner_.poll();
    if (!k.empty() && on_key) on_key(k);
    return k;
}

ProgramRun::ProgramRun() {
    Platform p = platform.platform();
    app = std::make_unique<App>(Platform{p.clock, keys, p.display, p.leds, p.commands});
    // The hook captures this, so the object must stay at its address while the platform can call
    // it.
    platform.commands.on_run = [this](const std::string& line, ScreenModel& model) {
        const std::string script = line == "call extern.bat" ? "extern.bat" : line;
        commands.push_back({line, exists(script) ? read_file(script) : std::string(), model.cells(),
                            model.row(), model.col(), model.window_top(), model.window_bottom()});
        if (during_command) during_command(line);
    };
}

// Delegating first means the TempDir member exists before the files are written.
ProgramRun::ProgramRun(const std::string& config, const DriverSettings& settings) : ProgramRun() {
    write_file("velotar.cfg", config);
    write_file("velotar.dat", parameter_file_text(settings));
}

ProgramRun::ProgramRun(const std::string& config) : ProgramRun(config, default_settings()) {}

// When an exception ends the run, exit_code keeps its earlier value, -1 on a first run.
void ProgramRun::go() {
    try {
        exit_code = app->run();
    } catch (const ScriptExhausted&) {
        exhausted = true;
    } catch (const StopScenario&) {
        stopped = true;
    }
}

const CommandSeen& ProgramRun::only_command() const {
    if (commands.size() != 1)
        throw std::runtime_error("the run ran " + std::to_string(commands.size()) +
                                 " commands, not one");
    return commands.front();
}

} // namespace vt::testing
