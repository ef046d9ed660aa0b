// The Debian package as the README makes it: a fully dynamic build of its
// own, then cpack -G DEB. Two builds of one source, in two folders and at two
// times, give the same bytes: every time in the package is that of the
// source's last change, or SOURCE_DATE_EPOCH where that is set.

#include "console/testing/temp_dir.h"
#include "tests/support/shell_quote.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

namespace vt::testing {
namespace {

namespace fs = std::filesystem;

// The commands' output goes to this file, for the failure's message.
constexpr const char* kLog = "package.log";

bool on_path(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string cpack_command() {
    return (fs::path(VELOTAR_CMAKE_COMMAND).parent_path() / "cpack").string();
}

// The README's package command, in folder: configure, build, cpack. The
// environment's SOURCE_DATE_EPOCH is not passed on.
::testing::AssertionResult build_package(const std::string& folder) {
    const std::string command =
        shell_quoted(VELOTAR_CMAKE_COMMAND) + " -S " + shell_quoted(VELOTAR_SOURCE_DIR) + " -B " +
        shell_quoted(folder) +
        " -DCMAKE_BUILD_TYPE=Release -DVELOTAR_DYNAMIC=ON -DVELOTAR_TESTS=OFF -DVELOTAR_BENCH=OFF"
        " && " +
        shell_quoted(VELOTAR_CMAKE_COMMAND) + " --build " + shell_quoted(folder) + " -j 2";
    if (std::system(("(" + command + ") >" + kLog + " 2>&1").c_str()) != 0)
        return ::testing::AssertionFailure() << read_file(kLog);
    return ::testing::AssertionSuccess();
}

// cpack in the build folder with these variables set before it (env(1)'s
// arguments); the package's path, "" when it failed.
std::string pack(const std::string& folder, const std::string& environment) {
    const std::string command = "cd " + shell_quoted(folder) + " && env -u SOURCE_DATE_EPOCH " +
                                environment + " " + shell_quoted(cpack_command()) + " -G DEB";
    if (std::system(("(" + command + ") >" + kLog + " 2>&1").c_str()) != 0) return "";
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".deb") return entry.path().string();
    return "";
}

// The times of the package's files, as dpkg-deb lists them in UTC
// ("2023-11-14 22:13").
std::set<std::string> file_times(const std::string& package) {
    const std::string command =
        "TZ=UTC dpkg-deb -c " + shell_quoted(package) + " >" + kLog + " 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    const std::string listing = read_file(kLog);
    std::set<std::string> times;
    const std::regex time(R"re( (\d{4}-\d\d-\d\d \d\d:\d\d) )re");
    for (auto it = std::sregex_iterator(listing.begin(), listing.end(), time);
         it != std::sregex_iterator(); ++it)
        times.insert((*it)[1].str());
    return times;
}

// The date of the changelog's latest entry (its first " -- " line), in the
// form dpkg-deb lists times in.
std::string changelog_time() {
    const std::string changelog =
        read_file(std::string(VELOTAR_SOURCE_DIR) + "/packaging/changelog");
    std::smatch date;
    if (!std::regex_search(changelog, date, std::regex(R"re(\n -- [^\n]*>  ([^\n]+))re")))
        return "";
    const std::string command =
        "TZ=UTC date -d " + shell_quoted(date[1].str()) + " '+%Y-%m-%d %H:%M' >" + kLog + " 2>&1";
    if (std::system(command.c_str()) != 0) return "";
    std::string text = read_file(kLog);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

TEST(DebianPackage, TwoBuildsInTwoFoldersGiveTheSameBytesDatedByTheSourceOrSourceDateEpoch) {
    for (const char* program : {"dpkg-deb", "dpkg-shlibdeps", "dpkg-parsechangelog", "date"})
        if (!on_path(program)) GTEST_SKIP() << program << " is not installed (dpkg-dev)";
    if (!fs::exists(cpack_command())) GTEST_SKIP() << "no cpack beside cmake";
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the package is made by a build of its own, the same from every test build: "
                    "the release build's run tests it";
#endif
    TempDir dir;

    ASSERT_TRUE(build_package("a"));
    const std::string first = pack("a", "");
    ASSERT_FALSE(first.empty()) << read_file(kLog);
    const std::string first_bytes = read_file(first);
    ASSERT_FALSE(first_bytes.empty());
    EXPECT_EQ(file_times(first).size(), 1u) << "every file has the one time of the source";

    // Another folder, later: the build's own files have other times.
    ASSERT_TRUE(build_package("b"));
    const std::string second = pack("b", "");
    ASSERT_FALSE(second.empty()) << read_file(kLog);
    EXPECT_EQ(fs::path(second).filename(), fs::path(first).filename());
    EXPECT_TRUE(read_file(second) == first_bytes) << "the packages in a/ and b/ differ";

    struct Case {
        const char* environment;
        std::string times;
    };
    const Case cases[] = {
        // A time given wins.
        {"SOURCE_DATE_EPOCH=1700000000", "2023-11-14 22:13"},
        // Where git cannot read the source, the changelog's date.
        {"GIT_DIR=/nonexistent", changelog_time()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment);
        ASSERT_FALSE(c.times.empty());
        const std::string package = pack("b", c.environment);
        ASSERT_FALSE(package.empty()) << read_file(kLog);
        EXPECT_EQ(file_times(package), std::set<std::string>{c.times});
    }
}

} // namespace
} // namespace vt::testing
