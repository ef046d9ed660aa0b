#pragma once
// A fresh temporary directory as the working directory for one test: on
// destruction the previous working directory comes back and the directory is
// removed with everything in it. And whole files as bytes.

#include <string>
#include <vector>

namespace vt::testing {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // The names in the directory, sorted.
    std::vector<std::string> entries() const;

  private:
    std::string path_;
    std::string previous_;
};

// The file's bytes; "" when it cannot be read.
std::string read_file(const std::string& name);
// Replaces the file by these bytes.
void write_file(const std::string& name, const std::string& bytes);
// Whether anything of that name exists.
bool exists(const std::string& name);

} // namespace vt::testing
