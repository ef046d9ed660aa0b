/*
 * Reports how an operation fails as a number, 0 meaning that no RunError came out. The
 * write-protected variant runs it in a forked child, so what it changes in memory is lost to the
 * caller.
 */
#include "tests/support/failure_codes.h"

#include "console/run_error.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace vt::testing {

int error_code_of(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const RunError& failure) {
        return failure.code();
    }
    return 0;
}

int run_write_protected(const std::function<void()>& operation) {
    constexpr uid_t kNobody = 65534;
    if (::chmod(".", 0555) != 0) throw std::runtime_error("chmod failed");
    const pid_t child = ::fork();
    if (child == 0) {
        // Root would write anyway; the child drops it for good.
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(200);
        int code = 0;
        try {
            operation();
        } catch (const RunError& failure) {
            code = failure.code();
        } catch (...) {
            // 201 marks any other exception, and 200 above a failed drop of root.
            code = 201;
        }
        ::_exit(code);
    }
    int status = 0;
    const bool waited = child > 0 && ::waitpid(child, &status, 0) == child;
    ::chmod(".", 0700);
    if (!waited || !WIFEXITED(status)) throw std::runtime_error("child did not end normally");
    // An exit status holds eight bits, so a code of 256 would come back as 0.
    return WEXITSTATUS(status);
}

} // namespace vt::testing
