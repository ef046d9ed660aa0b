#pragma once
// One menu for one directory. Two menus on the same velotar.dat would lose
// each other's saves and start the drivers twice on the same port, so a
// second one is refused before it draws anything.
//
// The lock is a FileLock on velotar.lck beside velotar.dat, taken before
// anything else and held for the whole run: the kernel drops it when the
// program ends, however it ends, so a killed menu leaves no stale lock. The
// file stays when the program ends (removing it would race with a menu that
// has just opened it). Where no lock file can be made or locked (a read-only
// directory, where nothing can be saved or started either), the program runs
// without one.

namespace vt {

inline constexpr const char* kLockFileName = "velotar.lck";

// What a second menu says on standard error, after the program's name.
inline constexpr const char* kAnotherMenuRuns =
    "another VELO-TAR is running in this directory (it holds velotar.lck)";

} // namespace vt
