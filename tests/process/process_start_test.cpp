// The folders of PATH as both program searches read them, and the report of
// an exec that failed.

#include "console/process/process_start.h"
#include "tests/support/case_names.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace vt::testing {
namespace {

struct PathCase {
    const char* name;
    // No value means PATH is unset, which differs from empty: "" gives the current folder alone,
    // unset gives three default folders.
    std::optional<std::string> path;
    std::vector<std::string> folders;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class PathFolders : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathFolders, AreTheEntriesInOrderWithAnEmptyOneAsTheCurrentFolder) {
    const PathCase& c = GetParam();
    // Has to stand before the call to path_folders(), which reads PATH from the environment.
    const ScopedEnv path("PATH", c.path);
    EXPECT_EQ(path_folders(), c.folders);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathFolders,
    ::testing::Values(PathCase{"two folders", "/opt/bin:/usr/bin", {"/opt/bin", "/usr/bin"}},
                      PathCase{"an empty entry between", "/a::/b", {"/a", ".", "/b"}},
                      PathCase{"an empty entry first", ":/a", {".", "/a"}},
                      PathCase{"an empty entry last", "/a:", {"/a", "."}},
                      PathCase{"PATH empty", "", {"."}},
                      PathCase{"PATH unset", std::nullopt, {"/usr/local/bin", "/usr/bin", "/bin"}}),
    CaseName());

// The errno of the child's exec, as its parent learns it.
int exec_result(const char* path) {
    // Made before the fork, so that parent and child share the one pipe.
    ExecErrorPipe exec_error;
    EXPECT_EQ(exec_error.error(), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        char* const argv[] = {const_cast<char*>(path), nullptr};
        execv(path, argv);
        // Reached only if execv failed, since success replaces the child's program; errno is
        // passed on before another call can change it.
        exec_error.report_and_exit(errno);
    }
    const int err = exec_error.wait_for_exec();
    int status = 0;
    // Reaps the child so that no zombie is left; its exit status plays no part in the result.
    waitpid(pid, &status, 0);
    return err;
}

TEST(ExecErrorPipe, TellsTheParentWhyExecFailedAndNothingWhenItSucceeded) {
    EXPECT_EQ(exec_result("/nonexistent/program"), ENOENT);
    // The root folder exists but is a directory, which exec refuses with EACCES rather than
    // ENOENT.
    EXPECT_EQ(exec_result("/"), EACCES);
    EXPECT_EQ(exec_result("/bin/true"), 0);
}

} // namespace
} // namespace vt::testing
