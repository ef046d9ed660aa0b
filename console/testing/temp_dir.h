#pragma once
// Fresh temporary directories, removed with everything in them when they go:
// a ScratchDir leaves the working directory alone, a TempDir is the working
// directory for one test. And whole files as bytes.

#include <string>
#include <vector>

namespace vt::testing {

// A fresh directory <temporary folder>/<prefix>XXXXXX, removed with all it
// holds when the object goes.
class ScratchDir {
  public:
    explicit ScratchDir(const std::string& prefix = "velotar-test-");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    // The names in the directory, sorted.
    std::vector<std::string> entries() const;

  private:
    std::string path_;
};

// A ScratchDir that is the working directory while it lives: on destruction
// the previous working directory comes back before the directory goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return dir_.path(); }
    // The names in the directory, sorted.
    std::vector<std::string> entries() const { return dir_.entries(); }

  private:
    std::string previous_;
    ScratchDir dir_;
};

// The file's bytes; "" when it cannot be read.
std::string read_file(const std::string& name);
// Replaces the file by these bytes.
void write_file(const std::string& name, const std::string& bytes);
// Whether anything of that name exists.
bool exists(const std::string& name);

} // namespace vt::testing
