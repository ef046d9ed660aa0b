// Which folder may include which. Every quoted include of every source of the
// program, its benchmarks and its tests is checked against the table below,
// and each one that breaks it is reported with its file and line.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace vt::testing {
namespace {

namespace fs = std::filesystem;

// A folder and the folders its sources may include from. A folder named here
// means its top level only: "console" allows console/console.h, not
// console/terminal/keys.h. "*" allows everything.
struct Uses {
    std::string folder;
    std::vector<std::string> may_include;
};

const std::vector<Uses> kAllowedUses = {
    {"console", {"console"}},
    {"console/terminal", {"console", "console/terminal"}},
    {"console/process", {"console/process"}},
    {"console/commands", {"console", "console/process", "console/commands"}},
    {"console/interpreter", {"console", "console/process", "console/interpreter"}},
    {"console/testing", {"console", "console/testing"}},
    {"settings", {"console", "settings"}},
    {"effects", {"console", "settings", "effects"}},
    {"screens", {"console", "settings", "effects", "screens"}},
    {"editor", {"console", "settings", "effects", "screens", "editor"}},
    {"launch", {"console", "settings", "effects", "screens", "launch"}},
    {"app", {"console", "settings", "effects", "screens", "editor", "launch", "app"}},
    // The program itself puts the application on the real terminal and the
    // command runner.
    {"app/main.cpp",
     {"console", "console/terminal", "console/commands", "settings", "effects", "screens", "editor",
      "launch", "app"}},
    // The README's pictures come from the headless platform, never the real
    // terminal.
    {"tools",
     {"console", "console/testing", "settings", "effects", "screens", "editor", "launch", "app",
      "tools/screenshots"}},
    {"bench", {"*"}},
    {"tests", {"*"}},
};

// Outside libraries' headers, and the only folders that may include them.
const std::vector<std::pair<std::string, std::vector<std::string>>> kOutsideHeaders = {
    {"vterm.h", {"console/commands", "console/testing", "tests", "bench"}},
    {"term.h", {"console/terminal", "tests", "bench"}},
    {"curses.h", {"console/terminal", "tests", "bench"}},
    {"pty.h", {"console/commands", "console/testing", "tests", "bench"}},
};

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The rule of the longest folder (or file) that holds the path.
const Uses* rule_for(const std::string& path) {
    const Uses* best = nullptr;
    for (const Uses& uses : kAllowedUses) {
        const bool holds = path == uses.folder || path.rfind(uses.folder + "/", 0) == 0;
        if (holds && (best == nullptr || uses.folder.size() > best->folder.size())) {
            best = &uses;
        }
    }
    return best;
}

bool allows(const std::vector<std::string>& folders, const std::string& folder, bool exact) {
    return std::any_of(folders.begin(), folders.end(), [&](const std::string& allowed) {
        if (allowed == "*") {
            return true;
        }
        return exact ? folder == allowed : folder == allowed || folder.rfind(allowed + "/", 0) == 0;
    });
}

struct Breach {
    std::string where;
    std::string what;
};

std::vector<Breach> breaches_in(const fs::path& root, const std::string& path) {
    static const std::regex kQuoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
    static const std::regex kAngled(R"re(^\s*#\s*include\s*<([^>]+)>)re");
    std::vector<Breach> found;
    const Uses* rule = rule_for(path);
    if (rule == nullptr) {
        found.push_back({path, "no rule for this folder"});
        return found;
    }
    std::ifstream in(root / path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::smatch match;
        const std::string where = path + ":" + std::to_string(number);
        if (std::regex_search(line, match, kQuoted)) {
            const std::string included = match[1];
            // Headers beside the source, and the build's generated headers
            // under their folder's name, belong to the source's own folder.
            if (included.find('/') == std::string::npos) {
                continue;
            }
            if (!allows(rule->may_include, folder_of(included), true)) {
                found.push_back({where, "includes \"" + included + "\""});
            }
        } else if (std::regex_search(line, match, kAngled)) {
            const std::string included = match[1];
            for (const auto& [header, folders] : kOutsideHeaders) {
                if (included == header && !allows(folders, folder_of(path), false)) {
                    found.push_back({where, "includes <" + included + ">"});
                }
            }
        }
    }
    return found;
}

// Every source of the folders the table names, by its path from the top.
std::vector<std::string> sources(const fs::path& root) {
    std::vector<std::string> paths;
    for (const Uses& uses : kAllowedUses) {
        const fs::path top = root / uses.folder;
        if (!fs::is_directory(top) || uses.folder.find('/') != std::string::npos) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) {
                paths.push_back(fs::relative(entry.path(), root).generic_string());
            }
        }
    }
    return paths;
}

// The file's includes, each with its line number; angled ones in <>.
std::vector<std::pair<int, std::string>> includes_of(const fs::path& file) {
    static const std::regex kInclude(R"re(^\s*#\s*include\s*("[^"]+"|<[^>]+>))re");
    std::vector<std::pair<int, std::string>> found;
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::smatch match;
        if (std::regex_search(line, match, kInclude)) {
            found.emplace_back(number, match[1]);
        }
    }
    return found;
}

TEST(Layering, EveryIncludeFollowsTheAllowedUses) {
    const fs::path root = VELOTAR_SOURCE_DIR;
    const std::vector<std::string> paths = sources(root);
    for (const std::string& path : paths) {
        for (const Breach& breach : breaches_in(root, path)) {
            ADD_FAILURE() << breach.where << ": " << breach.what;
        }
    }
    // A tree that was not found would pass having checked nothing.
    EXPECT_GT(paths.size(), 100u);
}

// An outside library's header may stand in a header of the folder that uses
// the library, but only one that no other folder includes: elsewhere the
// library's include folder, private to its users, is not on the path.
TEST(Layering, OutsideLibrariesStayOutOfTheHeadersOtherFoldersInclude) {
    const fs::path root = VELOTAR_SOURCE_DIR;
    const std::vector<std::string> paths = sources(root);
    std::vector<std::string> holding; // headers that include an outside header
    for (const std::string& path : paths) {
        if (fs::path(path).extension() != ".h") {
            continue;
        }
        for (const auto& [number, included] : includes_of(root / path)) {
            for (const auto& outside : kOutsideHeaders) {
                if (included == "<" + outside.first + ">") {
                    holding.push_back(path);
                }
            }
        }
    }
    for (const std::string& path : paths) {
        for (const auto& [number, included] : includes_of(root / path)) {
            for (const std::string& header : holding) {
                if (included == "\"" + header + "\"" && folder_of(path) != folder_of(header)) {
                    ADD_FAILURE() << path << ":" << number << ": includes \"" << header
                                  << "\", which includes an outside library's header";
                }
            }
        }
    }
}

} // namespace
} // namespace vt::testing
