/*
 * Makes and removes scratch directories for tests and moves whole files in and out as bytes;
 * relative file names resolve against the working directory, so they land in a TempDir while one
 * lives.
 */
#include "console/testing/temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vt::testing {

namespace fs = std::filesystem;

ScratchDir::ScratchDir(const std::string& prefix) {
    // mkdtemp overwrites the six X's in place, so the pattern must be a writable string;
    // afterwards it holds the real name.
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed: " + pattern);
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    // A test may have made the directory read-only.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::vector<std::string> ScratchDir::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

TempDir::TempDir() : previous_(fs::current_path().string()) {
    fs::current_path(dir_.path());
}

// The body runs before dir_ is destroyed, so the process has left the directory by the time it is
// deleted.
TempDir::~TempDir() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Flushing here brings out errors in buffered writes, which the stream's destructor would
    // swallow.
    if (!out.flush()) throw std::runtime_error("cannot write " + name);
}

bool exists(const std::string& name) {
    return fs::exists(name);
}

} // namespace vt::testing
