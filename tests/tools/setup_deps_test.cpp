// tools/setup-deps on a fresh machine, against stand-ins for dpkg-query, id,
// sudo and apt-get on a PATH that holds nothing else: as root it installs
// the missing packages itself, as a user through sudo (which, as the real
// one does, passes no environment on), and where neither can be had it says
// what to install and how, and fails.

#include "console/testing/temp_dir.h"
#include "tests/support/case_names.h"
#include "tests/support/shell_quote.h"
#include "tests/support/stand_in_programs.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vt::testing {
namespace {

struct Machine {
    const char* name;
    int uid;
    bool sudo;
    bool all_installed;
};

void PrintTo(const Machine& m, std::ostream* os) {
    *os << m.name;
}

class SetupDeps : public ::testing::TestWithParam<Machine> {};

// The stand-ins, in bin/; apt-get notes each call and the front end it was
// given in apt.log.
void write_machine(const Machine& m) {
    std::filesystem::create_directory("bin");
    write_executable("bin/dpkg-query", m.all_installed ? "#!/bin/sh\necho 'install ok installed'\n"
                                                       : "#!/bin/sh\nexit 1\n");
    write_executable("bin/id", "#!/bin/sh\necho " + std::to_string(m.uid) + "\n");
    write_executable("bin/apt-get",
                     "#!/bin/sh\necho \"apt-get $* DEBIAN_FRONTEND=${DEBIAN_FRONTEND-unset}\" "
                     ">>apt.log\n");
    if (m.sudo)
        write_executable("bin/sudo", "#!/bin/sh\necho sudo >>apt.log\nexec /usr/bin/env -i "
                                     "PATH=\"$PATH\" \"$@\"\n");
    for (const char* tool : {"grep", "env"})
        write_executable(std::string("bin/") + tool,
                         std::string("#!/bin/sh\nexec /usr/bin/") + tool + " \"$@\"\n");
}

// The script's exit status; its standard error goes to err.log.
int run_setup_deps(const std::string& dir) {
    const std::string command =
        "env -i PATH=" + shell_quoted(dir + "/bin") + " DEBIAN_FRONTEND=readline " +
        shell_quoted(VELOTAR_SOURCE_DIR "/tools/setup-deps") + " >out.log 2>err.log";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_P(SetupDeps, InstallsWhatIsMissingNoninteractivelyOrSaysHowToAsRoot) {
    const Machine& m = GetParam();
    TempDir dir;
    write_machine(m);
    const int status = run_setup_deps(dir.path());
    const std::string apt = read_file("apt.log"), err = read_file("err.log");

    if (m.all_installed) {
        EXPECT_EQ(status, 0) << err;
        EXPECT_EQ(apt, "") << "nothing is missing, nothing is changed";
    } else if (m.uid == 0 || m.sudo) {
        EXPECT_EQ(status, 0) << err;
        const std::string sudo = m.uid == 0 ? "" : "sudo\n";
        // The test needs git for the format check, dpkg-dev for the package.
        const std::string install = "apt-get install -y -qq cmake g++ make";
        EXPECT_EQ(apt.rfind(sudo + "apt-get update -qq DEBIAN_FRONTEND=", 0), 0u) << apt;
        const auto at = apt.find(sudo + install);
        ASSERT_NE(at, std::string::npos) << apt;
        const std::string line = apt.substr(at + sudo.size());
        for (const char* package : {" git ", " dpkg-dev ", " clang-format "})
            EXPECT_NE(line.find(package), std::string::npos) << package << " in " << line;
        EXPECT_NE(line.find(" DEBIAN_FRONTEND=noninteractive\n"), std::string::npos) << line;
    } else {
        EXPECT_EQ(status, 1);
        EXPECT_EQ(apt, "") << "nothing is tried";
        EXPECT_NE(err.find("missing: cmake g++ make"), std::string::npos) << err;
        EXPECT_NE(err.find("not root, and there is no sudo"), std::string::npos)
            << "it says why it cannot install: " << err;
        EXPECT_NE(err.find("as root"), std::string::npos) << err;
        EXPECT_NE(err.find("    apt-get update && apt-get install -y cmake g++ make "),
                  std::string::npos)
            << err;
    }
}

INSTANTIATE_TEST_SUITE_P(Machines, SetupDeps,
                         ::testing::Values(Machine{"root", 0, false, false},
                                           Machine{"a user with sudo", 1000, true, false},
                                           Machine{"a user without sudo", 1000, false, false},
                                           Machine{"a user with everything installed", 1000, false,
                                                   true}),
                         CaseName());

} // namespace
} // namespace vt::testing
