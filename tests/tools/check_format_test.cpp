// tools/check-format on a small tree of its own, with the project's
// .clang-format: it names a source that is not formatted, whether git lists
// the sources or cannot (it is missing, or refuses the checkout as of
// dubious ownership), passes a tree whose sources are all formatted, and
// fails on a tree where it finds none, rather than passing having checked
// nothing.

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

namespace fs = std::filesystem;

enum class Git { kTracksTheSources, kRefusesTheCheckout, kIsMissing };

struct Tree {
    const char* name;
    Git git;
    bool badly_formatted;
    bool any_source;
};

void PrintTo(const Tree& t, std::ostream* os) {
    *os << t.name;
}

class CheckFormat : public ::testing::TestWithParam<Tree> {};

bool on_path(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Lays out the tree in src/: a formatted source, a badly formatted one where
// the case has it, and one in a build folder that is never checked.
void write_tree(const Tree& t) {
    fs::create_directories("src/app");
    fs::create_directories("src/build-debug");
    fs::copy_file(VELOTAR_SOURCE_DIR "/.clang-format", "src/.clang-format");
    if (t.any_source) write_file("src/app/good.h", "#pragma once\n\nint good();\n");
    if (t.badly_formatted) write_file("src/app/bad.cpp", "int   bad( ){return 1;}\n");
    write_file("src/build-debug/generated.cpp", "int   generated( ){return 1;}\n");
}

// The script's exit status, run in src/ with git as the case has it; its
// standard error goes to err.log.
int run_check_format(const Tree& t) {
    std::string setup = "cd src";
    if (t.git == Git::kTracksTheSources) setup += " && git init -q . && git add -- app >/dev/null";
    fs::create_directory("bin");
    if (t.git == Git::kRefusesTheCheckout)
        write_executable("bin/git", "#!/bin/sh\necho \"fatal: detected dubious ownership in "
                                    "repository at '$PWD'\" >&2\nexit 128\n");
    if (t.git == Git::kIsMissing) write_executable("bin/git", "#!/bin/sh\nexit 127\n");
    const std::string command = setup + " && PATH=" + shell_quoted(fs::current_path() / "bin") +
                                ":$PATH " + shell_quoted(VELOTAR_SOURCE_DIR "/tools/check-format") +
                                " >../out.log 2>../err.log";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_P(CheckFormat, NamesEachBadlyFormattedSourceAndFailsWhereItFindsNone) {
    const Tree& t = GetParam();
    for (const char* program : {"clang-format", "git"})
        if (!on_path(program)) GTEST_SKIP() << program << " is not installed (tools/setup-deps)";
    TempDir dir;
    write_tree(t);
    const int status = run_check_format(t);
    const std::string err = read_file("err.log");
    if (!t.any_source && !t.badly_formatted) {
        EXPECT_NE(status, 0) << "nothing was checked";
        EXPECT_NE(err.find("found no sources"), std::string::npos) << err;
    } else if (t.badly_formatted) {
        EXPECT_NE(status, 0) << err;
        EXPECT_NE(err.find("bad.cpp"), std::string::npos) << err;
    } else {
        EXPECT_EQ(status, 0) << err;
    }
    EXPECT_EQ(err.find("generated.cpp"), std::string::npos) << "build folders are not checked";
}

INSTANTIATE_TEST_SUITE_P(
    Trees, CheckFormat,
    ::testing::Values(
        Tree{"git tracks a badly formatted source", Git::kTracksTheSources, true, true},
        Tree{"git tracks only formatted sources", Git::kTracksTheSources, false, true},
        Tree{"git refuses the checkout, a badly formatted source", Git::kRefusesTheCheckout, true,
             true},
        Tree{"git refuses the checkout, only formatted sources", Git::kRefusesTheCheckout, false,
             true},
        Tree{"no git, a badly formatted source", Git::kIsMissing, true, true},
        Tree{"no git, no sources", Git::kIsMissing, false, false}),
    CaseName());

} // namespace
} // namespace vt::testing
