/*
 * Joins the lock file's name, the lock's own reason and, for a nonzero error, the system's text.
 */
#include "settings/instance_lock.h"

#include <cstring>

namespace vt {

std::string lock_refusal(const FileLock& lock) {
    std::string text =
        std::string(kLockFileName) + " " + lock.refusal() + ", so no menu can hold the lock there";
    if (lock.error() != 0) text += std::string(" (") + std::strerror(lock.error()) + ")";
    return text;
}

} // namespace vt
