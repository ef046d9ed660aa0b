// The build as a distribution runs it: the flags dpkg-buildflags exports are
// in the environment at the first configure, and every compile of the
// programs gets them. CPPFLAGS carries the fortification a package needs;
// without it the packaged programs call no checking variant of memcpy and
// its kin.

#include "console/testing/temp_dir.h"
#include "tests/support/shell_quote.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace vt::testing {
namespace {

// The "command" of every entry of a compile_commands.json.
std::vector<std::string> compile_commands(const std::string& json) {
    std::vector<std::string> commands;
    const std::regex entry(R"re("command": "((?:[^"\\]|\\.)*)")re");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), entry);
         it != std::sregex_iterator(); ++it)
        commands.push_back((*it)[1].str());
    return commands;
}

TEST(BuildFlags, EveryCompileGetsThePreprocessorFlagsOfTheEnvironmentAndKeepsTheirFortifyLevel) {
    TempDir dir;
    const std::string configure =
        "env CPPFLAGS='-Wdate-time -D_FORTIFY_SOURCE=3' CXXFLAGS='-g -O2' LDFLAGS='-Wl,-z,relro' " +
        shell_quoted(VELOTAR_CMAKE_COMMAND) + " -S " + shell_quoted(VELOTAR_SOURCE_DIR) +
        " -B build -DCMAKE_BUILD_TYPE=Release -DVELOTAR_TESTS=OFF -DVELOTAR_BENCH=OFF"
        " >configure.log 2>&1";
    ASSERT_EQ(std::system(configure.c_str()), 0) << read_file("configure.log");

    const auto commands = compile_commands(read_file("build/compile_commands.json"));
    ASSERT_FALSE(commands.empty()) << read_file("build/compile_commands.json");
    for (const auto& command : commands) {
        EXPECT_NE(command.find("-Wdate-time"), std::string::npos) << command;
        EXPECT_NE(command.find("-D_FORTIFY_SOURCE=3"), std::string::npos) << command;
        EXPECT_EQ(command.find("-D_FORTIFY_SOURCE=2"), std::string::npos)
            << "the level the environment gave is kept: " << command;
        EXPECT_NE(command.find("-O2"), std::string::npos) << command;
    }
}

} // namespace
} // namespace vt::testing
