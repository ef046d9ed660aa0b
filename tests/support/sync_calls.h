#pragma once
// The syncs an operation asks of the kernel, seen from inside: the operation
// runs in a child process whose fsync and fdatasync calls are caught as they
// are made, noted with the name and size the file has at that moment, and
// answered as done.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vt::testing {

struct SyncCall {
    std::string path; // the descriptor's path when it was synced
    long long size;   // its size then
};

// The calls in order; none when this system cannot catch them.
std::optional<std::vector<SyncCall>> sync_calls(const std::function<void()>& operation);

} // namespace vt::testing
