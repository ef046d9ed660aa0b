#pragma once
// One menu for one directory. Two menus on the same velotar.dat would lose
// each other's saves and start the drivers twice on the same port, so a
// second one is refused before it draws anything.
//
// The lock is a FileLock on velotar.lck beside velotar.dat, taken before
// anything else and held for the whole run: the kernel drops it when the
// program ends, however it ends, so a killed menu leaves no stale lock. The
// file stays when the program ends (removing it would race with a menu that
// has just opened it). A link, a pipe or a device under its name is replaced
// by the lock file; what cannot be replaced (a directory, another user's
// link in a sticky folder) refuses the start. Only where no lock file can be
// made or locked because the folder cannot be written (where nothing can be
// saved or started either) does the program run without one.

#include "console/text_file.h"

#include <string>

namespace vt {

inline constexpr const char* kLockFileName = "velotar.lck";

// What a second menu says on standard error, after the program's name.
inline constexpr const char* kAnotherMenuRuns =
    "another VELO-TAR is running in this directory (it holds velotar.lck)";

// What a start says on standard error, after the program's name, when the
// lock was refused: what stands under the lock's name.
std::string lock_refusal(const FileLock& lock);

} // namespace vt
