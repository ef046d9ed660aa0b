/*
 * Finds a program by reading directories entry by entry, because names match without regard to
 * case, and ranking each entry against the word. find_program chooses the directories and find_in
 * keeps the best-ranked usable entry of one. The first directory with a usable match wins, even
 * when a later one holds a closer match.
 */
#include "console/interpreter/program_search.h"

#include "console/interpreter/command_line.h"
#include "console/process/process_start.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <utility>
#include <vector>

namespace vt::cmd {

namespace {

// In the PC's order of preference.
constexpr std::array<std::string_view, 3> kExtensions = {".com", ".exe", ".bat"};

// "." first, then PATH.
std::vector<std::string> search_directories() {
    std::vector<std::string> dirs{"."};
    for (std::string& folder : path_folders()) dirs.push_back(std::move(folder));
    return dirs;
}

bool is_batch_name(std::string_view name) {
    return ends_with_ignoring_case(name, ".bat");
}

// A regular file we may run: a batch file we can read, or an executable.
bool usable(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts. Directories often carry the
    // execute bit and are turned away here.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return access(path.c_str(), is_batch_name(path) ? R_OK : X_OK) == 0;
}

// How well a directory entry matches the word; lower is better, none: no match.
std::optional<int> match_rank(std::string_view entry, std::string_view word) {
    if (entry == word) return 0;
    if (equals_ignoring_case(entry, word)) return 1;
    // For the word go, GO.COM ranks 2, go.exe 3 and go.bat 4. After the loop rank is 5, which the
    // word go.exe gives to an entry named go.
    int rank = 2;
    for (std::string_view ext : kExtensions) {
        if (entry.size() == word.size() + ext.size() &&
            equals_ignoring_case(entry.substr(0, word.size()), word) &&
            equals_ignoring_case(entry.substr(word.size()), ext))
            return rank;
        ++rank;
    }
    // "Tfpcx.exe" also finds a program named tfpcx.
    for (std::string_view ext : kExtensions)
        if (ends_with_ignoring_case(word, ext) &&
            equals_ignoring_case(entry, word.substr(0, word.size() - ext.size())))
            return rank;
    return std::nullopt;
}

std::string join(const std::string& dir, std::string_view name) {
    std::string path = dir;
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

std::optional<Program> find_in(const std::string& dir, std::string_view word) {
    DIR* d = opendir(dir.c_str());
    // A folder that is missing or cannot be read counts as holding no match, so the search goes on
    // to the next.
    if (!d) return std::nullopt;
    std::optional<Program> best;
    int best_rank = 0;
    while (const dirent* e = readdir(d)) {
        const std::string_view name = e->d_name;
        const auto rank = match_rank(name, word);
        if (!rank || (best && *rank >= best_rank)) continue;
        std::string path = join(dir, name);
        // An unusable entry leaves best alone: a go.exe without execute permission does not hide
        // go.bat.
        if (!usable(path)) continue;
        best = Program{std::move(path), is_batch_name(name)};
        best_rank = *rank;
    }
    closedir(d);
    return best;
}

} // namespace

std::optional<Program> find_program(std::string_view word) {
    // An empty word would otherwise match a file named just .bat.
    if (word.empty()) return std::nullopt;
    const std::size_t slash = word.rfind('/');
    if (slash != std::string_view::npos) {
        const std::string_view name = word.substr(slash + 1);
        if (name.empty()) return std::nullopt;
        // For /go the part before the slash is empty, so the root is named outright; bin/go gives
        // bin.
        const std::string dir(slash == 0 ? std::string_view("/") : word.substr(0, slash));
        return find_in(dir, name);
    }
    for (const std::string& dir : search_directories())
        if (auto found = find_in(dir, word)) return found;
    return std::nullopt;
}

} // namespace vt::cmd
