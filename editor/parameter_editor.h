#pragma once
// In-place editing of one driver's parameters in its status panel.

#include "console/console.h"
#include "editor/editor_state.h"
#include "settings/driver_settings.h"
#include "settings/menu_config.h"
#include "settings/shared_flags.h"

namespace vt {

// Returns when the editing ends (F10 after saving, or Escape); the caller then
// continues the start-up sequence at the parameter-file step.
void run_parameter_editor(Console& console, const MenuConfig& config, DriverSettings& settings,
                          EditorState& state, const SharedFlags& flags, Driver driver);

} // namespace vt
