#pragma once
// Headless implementations of the console's outside parts: a virtual clock that
// moves only when the program waits, keys scripted at virtual times, recorded
// keyboard lights, a display that records what it was shown, and a command
// runner that records the command lines.

#include "console/console.h"
#include "console/platform.h"
#include "console/screen_model.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vt::testing {

// Thrown when the program waits for a key and the script has none left: it
// ends a scenario that would otherwise wait for ever.
struct ScriptExhausted {};

class VirtualClock : public Clock {
  public:
    Micros now() override { return now_; }
    void sleep_until(Micros t) override {
        if (t > now_) now_ = t;
    }
    void advance(Micros d) { now_ += d; }

  private:
    Micros now_ = 0;
};

class ScriptedKeys : public KeySource {
  public:
    explicit ScriptedKeys(VirtualClock& clock) : clock_(clock) {}
    // The key becomes readable once the clock reaches at.
    void add(std::string key, Micros at = 0) { keys_.push_back({at, std::move(key)}); }
    // A key right after the previous one (or now).
    void then(std::string key, Micros delay = 0);
    std::string poll() override;
    void wait(std::optional<Micros> deadline) override;
    std::size_t pending() const { return keys_.size(); }
    int polls() const { return polls_; }

  private:
    struct Timed {
        Micros at;
        std::string key;
    };
    VirtualClock& clock_;
    std::deque<Timed> keys_;
    int polls_ = 0;
};

class RecordingLeds : public Leds {
  public:
    void set(std::uint8_t flags) override { values.push_back(flags); }
    bool shown() const override { return lights; }
    std::vector<int> values;
    // As on a console whose lights can be set, unless told otherwise.
    bool lights = true;
};

class RecordingDisplay : public Display {
  public:
    void present(const ScreenModel& model) override {
        ++presents;
        last = model.cells();
    }
    void write_inline(std::string_view text, bool line_end, std::uint8_t attr) override {
        inline_attrs.push_back(attr);
        inline_text.append(text);
        if (line_end) inline_text.append("\n");
    }
    int presents = 0;
    Frame last{};
    std::string inline_text;
    std::vector<std::uint8_t> inline_attrs;
};

class RecordingRunner : public CommandRunner {
  public:
    int run(const std::string& line, ScreenModel& model) override {
        lines.push_back(line);
        if (on_run) on_run(line, model);
        return exit_status;
    }
    std::vector<std::string> lines;
    // What every run ends with; on_run may change it for the run under way.
    int exit_status = 0;
    // Called while the command "runs": inspect files, draw, move the clock.
    std::function<void(const std::string&, ScreenModel&)> on_run;
};

// One headless platform and a console on it.
struct Headless {
    VirtualClock clock;
    ScriptedKeys keys{clock};
    RecordingDisplay display;
    RecordingLeds leds;
    RecordingRunner commands;
    Platform platform() { return Platform{clock, keys, display, leds, commands}; }
};

// Row r (1-based) of the model as text, code page 437 bytes.
std::string row_text(const ScreenModel& model, int row);
// Columns from..to of row r as text.
std::string cells_text(const ScreenModel& model, int row, int from, int to);

} // namespace vt::testing
