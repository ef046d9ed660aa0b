#pragma once
// The program's screens as the README shows them: the whole program run on
// the headless platform in a fresh directory with the shipped settings, keys
// typed one at a time whenever it waits for one, and the screen taken when
// the scene's moment has come.

#include "console/screen_model.h"

#include <string>
#include <vector>

namespace vt::pictures {

struct Scene {
    std::string file; // the picture's file name
    std::vector<std::string> keys;
    // Taken while the first command runs, rather than when the keys are used
    // up and the program waits (or keeps playing its lights).
    bool at_first_command = false;
};

// The main menu, the parameter editor with its markers, the greetings screen
// and the driver-active notice.
const std::vector<Scene>& readme_scenes();

Frame screen_of(const Scene& scene);

} // namespace vt::pictures
