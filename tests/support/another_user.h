#pragma once
// What another user leaves in a folder the tests share with them: made by a
// child process that gives up root for the user nobody.

#include <string>

namespace vt::testing {

// Whether this process may act as another user (it runs as root): without
// that, tests of another user's files skip.
bool can_act_as_another_user();

// Makes a symbolic link name -> target in folder, owned by nobody. The folder
// must let nobody make entries (mode 1777, as the system's temporary folder);
// its parents need not let nobody in. Returns whether the link was made.
bool link_as_another_user(const std::string& folder, const std::string& target,
                          const std::string& name);

} // namespace vt::testing
