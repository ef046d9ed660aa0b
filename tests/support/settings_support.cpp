/*
 * Supplies settings tests with edited fixtures and with the error code an operation raises, either
 * in this process or in a child that lacks write access. The edited files pass through a strict
 * split and a join, so the unedited lines come back byte for byte.
 */
#include "tests/support/settings_support.h"

#include "console/run_error.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vt::settings_testing {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) {
    return read_file(std::string(VELOTAR_TEST_DATA) + "/settings/" + name);
}

std::vector<std::string> split_crlf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Empty text gives no lines, and "a\r\n\r\n" gives "a" and "".
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) throw std::runtime_error("text does not end with CR LF");
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string join_crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

namespace {

std::string edited(const std::string& file, const std::map<int, std::string>& lines) {
    std::vector<std::string> all = split_crlf(fixture(file));
    // Numbers start at 1; at throws for one outside the file, so an edit cannot add lines.
    for (const auto& [number, text] : lines) all.at(static_cast<std::size_t>(number - 1)) = text;
    return join_crlf(all);
}

} // namespace

std::string config_with(const std::map<int, std::string>& lines) {
    return edited("default.cfg", lines);
}

std::string parameters_with(const std::map<int, std::string>& lines) {
    return edited("default.dat", lines);
}

// Exceptions other than RunError pass through to the caller.
int error_code_of(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const RunError& failure) {
        return failure.code();
    }
    return 0;
}

// The code travels back as the child's exit status, which carries values from 0 to 255. Whatever
// else operation changes in memory stays in the child.
int run_write_protected(const std::function<void()>& operation) {
    constexpr uid_t kNobody = 65534;
    if (::chmod(".", 0555) != 0) throw std::runtime_error("chmod failed");
    const pid_t child = ::fork();
    // The group must go first, since after setuid the process would no longer have the right to
    // change it. Status 200 means root could not be given up.
    if (child == 0) {
        // Root would write anyway; the child drops it for good.
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(200);
        int code = 0;
        try {
            operation();
        } catch (const RunError& failure) {
            code = failure.code();
        } catch (...) {
            // Caught here so that no exception leaves the child's branch and runs the caller's
            // code a second time.
            code = 201;
        }
        ::_exit(code);
    }
    int status = 0;
    // After a failed fork child is -1, which waitpid would take as any child, hence the test
    // before it. The result is kept in waited so that the directory mode is restored before
    // anything throws.
    const bool waited = child > 0 && ::waitpid(child, &status, 0) == child;
    ::chmod(".", 0700);
    if (!waited || !WIFEXITED(status)) throw std::runtime_error("child did not end normally");
    return WEXITSTATUS(status);
}

} // namespace vt::settings_testing
