#pragma once
// Test fixtures for the settings files: a fresh working directory per test,
// whole-file helpers, the default files edited line by line, and a way to run
// an operation without the right to write.

#include "console/testing/temp_dir.h"
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vt::settings_testing {

using TempDir = vt::testing::TempDir;
using vt::testing::read_file;
using vt::testing::write_file;

// A fixture from tests/data/settings/.
std::string fixture(const std::string& name);

// Splits CR LF ended text into its lines; the text must end with CR LF.
std::vector<std::string> split_crlf(const std::string& text);
std::string join_crlf(const std::vector<std::string>& lines);

// The default velotar.cfg / velotar.dat with some lines (numbered from 1)
// replaced.
std::string config_with(const std::map<int, std::string>& lines);
std::string parameters_with(const std::map<int, std::string>& lines);

// The code of the RunError that operation raises, or 0 when it raises none.
int error_code_of(const std::function<void()>& operation);

// Runs operation in a child process that may not write to the working
// directory or read a file whose mode is 0 (the directory is made read-only
// meanwhile; as root, the child also gives up root). Returns the code of the
// RunError it raised, or 0 when it raised none.
int run_write_protected(const std::function<void()>& operation);

} // namespace vt::settings_testing
