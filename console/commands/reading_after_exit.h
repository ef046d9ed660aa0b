#pragma once
// How long a command's terminal is read after the command has ended. Whatever
// it left running may hold the terminal open and still write: that output is
// shown until the terminal has been quiet for kQuiet, counted from the later
// of the last output and the end (so a late first write is shown as surely as
// a late last one), and never for longer than kLimit after the end, however
// much keeps coming.

#include "console/platform.h"

#include <algorithm>
#include <optional>

namespace vt {

class ReadingAfterExit {
  public:
    static constexpr Micros kQuiet = 200'000;
    static constexpr Micros kLimit = 2'000'000;

    // Output came from the terminal at t.
    void output(Micros t) { last_output_ = t; }
    // The command was found to have ended at t.
    void exited(Micros t) { exited_ = t; }

    // When the reading ends; nothing while the command runs.
    std::optional<Micros> ends_at() const {
        if (!exited_) return std::nullopt;
        const Micros quiet_from = last_output_ ? std::max(*last_output_, *exited_) : *exited_;
        return std::min(quiet_from + kQuiet, *exited_ + kLimit);
    }
    bool over(Micros now) const {
        const auto end = ends_at();
        return end && now >= *end;
    }

  private:
    std::optional<Micros> last_output_;
    std::optional<Micros> exited_;
};

} // namespace vt
