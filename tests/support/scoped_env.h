#pragma once
// An environment variable set for the life of an object.

#include <optional>
#include <string>

namespace vt::testing {

// Sets (or with no value unsets) an environment variable, and puts back what
// was there when it ends.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> saved_;
};

} // namespace vt::testing
