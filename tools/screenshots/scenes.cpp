#include "tools/screenshots/scenes.h"

#include "app/application.h"
#include "console/key_text.h"
#include "console/testing/headless.h"
#include "console/testing/temp_dir.h"

#include <deque>

namespace vt::pictures {

namespace {

// The moment of the picture has come.
struct Taken {};

// How long the program may go on by itself after the last key: long enough
// for the effects that lead to a screen, short of the autostart.
constexpr Micros kSettleTime = 10'000'000;

// Hands out the next key only once the program has waited for one, so that
// no key is taken by the LED animation that plays before an action.
class KeysWhenWaiting : public KeySource {
  public:
    KeysWhenWaiting(testing::VirtualClock& clock, std::vector<std::string> keys)
        : clock_(clock), keys_(keys.begin(), keys.end()) {}

    std::string poll() override {
        if (ready_ && !keys_.empty()) {
            ready_ = false;
            std::string key = keys_.front();
            keys_.pop_front();
            last_key_at_ = clock_.now();
            return key;
        }
        // A screen that plays its lights until Escape never waits.
        if (keys_.empty() && clock_.now() - last_key_at_ > kSettleTime) throw Taken{};
        return "";
    }
    void wait(std::optional<Micros>) override {
        if (keys_.empty()) throw Taken{};
        ready_ = true;
    }

  private:
    testing::VirtualClock& clock_;
    std::deque<std::string> keys_;
    bool ready_ = false;
    Micros last_key_at_ = 0;
};

class TakenAtFirstCommand : public CommandRunner {
  public:
    int run(const std::string&, ScreenModel&) override { throw Taken{}; }
};

Frame run_scene(const Scene& scene) {
    testing::VirtualClock clock;
    KeysWhenWaiting keys(clock, scene.keys);
    testing::RecordingDisplay display;
    testing::RecordingLeds leds;
    testing::RecordingRunner recorded;
    TakenAtFirstCommand taken;
    CommandRunner& commands = scene.at_first_command ? static_cast<CommandRunner&>(taken)
                                                     : static_cast<CommandRunner&>(recorded);
    App app(Platform{clock, keys, display, leds, commands});
    try {
        app.run();
    } catch (const Taken&) {
    }
    return app.console().model().cells();
}

} // namespace

const std::vector<Scene>& readme_scenes() {
    static const std::vector<Scene> scenes = {
        {"main-menu.png", {}, false},
        // TFPCX's COM port stepped to the first of its list: the left marker
        // turns red.
        {"parameter-editor.png", {extended_key(scan::f2), extended_key(scan::left)}, false},
        {"greetings.png", {extended_key(scan::f8)}, false},
        {"driver-active.png", {extended_key(scan::f5)}, true},
    };
    return scenes;
}

Frame screen_of(const Scene& scene) {
    testing::TempDir dir;
    // The first start writes the shipped velotar.cfg and ends; velotar.dat
    // is written with its defaults on the next.
    run_scene(Scene{});
    return run_scene(scene);
}

} // namespace vt::pictures
