// Which folder may include which. The build states it: each library and
// program may include from its own folder and from the folders of the project
// libraries it links (with what those link publicly), as CMake writes them to
// layering_uses.txt in the build folder. Every quoted include of every source
// of the program, its tools, benchmarks and tests is checked against that,
// and each one that breaks it is reported with its file and line.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vt::testing {
namespace {

namespace fs = std::filesystem;

// A library or program of the build: its folder, the folders its sources may
// include from and its sources, by their paths from the top of the tree.
struct Target {
    std::string name;
    bool library = false;
    std::string folder;
    std::set<std::string> uses;
    std::set<std::string> sources;
};

std::vector<Target> read_uses(const fs::path& file) {
    std::vector<Target> targets;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        if (tag == "target") {
            Target target;
            std::string kind;
            words >> target.name >> kind >> target.folder;
            target.library = kind == "library";
            targets.push_back(target);
        } else if (!targets.empty() && tag == "uses") {
            for (std::string folder; words >> folder;) {
                targets.back().uses.insert(folder);
            }
        } else if (!targets.empty() && tag == "source") {
            std::string path;
            words >> path;
            targets.back().sources.insert(path);
        }
    }
    return targets;
}

const std::vector<Target>& build_targets() {
    static const std::vector<Target> targets =
        read_uses(fs::path(VELOTAR_BINARY_DIR) / "layering_uses.txt");
    return targets;
}

// Tests and benchmarks may include from every folder.
const std::vector<std::string> kUsingEverything = {"tests", "bench"};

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

bool within(const std::string& path, const std::string& folder) {
    return path == folder || path.rfind(folder + "/", 0) == 0;
}

bool uses_everything(const std::string& path) {
    return std::any_of(kUsingEverything.begin(), kUsingEverything.end(),
                       [&](const std::string& folder) { return within(path, folder); });
}

// The targets a file belongs to: the one that compiles it; for a header, the
// one that compiles its source, else its folder's libraries, else its
// folder's programs.
std::vector<const Target*> owners_of(const std::string& path) {
    std::vector<const Target*> owners;
    const auto add_where = [&](auto holds) {
        for (const Target& target : build_targets()) {
            if (holds(target)) {
                owners.push_back(&target);
            }
        }
    };
    add_where([&](const Target& t) { return t.sources.count(path) > 0; });
    if (owners.empty() && fs::path(path).extension() == ".h") {
        const std::string source = fs::path(path).replace_extension(".cpp").generic_string();
        add_where([&](const Target& t) { return t.sources.count(source) > 0; });
    }
    if (owners.empty()) {
        add_where([&](const Target& t) { return t.library && t.folder == folder_of(path); });
    }
    if (owners.empty()) {
        add_where([&](const Target& t) { return t.folder == folder_of(path); });
    }
    return owners;
}

bool allows(const std::vector<std::string>& folders, const std::string& folder) {
    return std::any_of(folders.begin(), folders.end(),
                       [&](const std::string& allowed) { return within(folder, allowed); });
}

struct Breach {
    std::string where;
    std::string what;
};

std::vector<Breach> breaches_in(const fs::path& root, const std::string& path) {
    static const std::regex kQuoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
    static const std::regex kAngled(R"re(^\s*#\s*include\s*<([^>]+)>)re");
    std::vector<Breach> found;
    const bool free = uses_everything(path);
    std::set<std::string> uses;
    for (const Target* owner : owners_of(path)) {
        uses.insert(owner->uses.begin(), owner->uses.end());
    }
    if (!free && uses.empty()) {
        found.push_back({path, "no library or program of the build holds this file"});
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
            if (!free && uses.count(folder_of(included)) == 0) {
                found.push_back({where, "includes \"" + included + "\""});
            }
        } else if (std::regex_search(line, match, kAngled)) {
            const std::string included = match[1];
            for (const auto& [header, folders] : kOutsideHeaders) {
                if (included == header && !allows(folders, folder_of(path))) {
                    found.push_back({where, "includes <" + included + ">"});
                }
            }
        }
    }
    return found;
}

// Every source of the top folders that hold a target of the build, and of
// the tests and benchmarks, by its path from the top.
std::vector<std::string> sources(const fs::path& root) {
    std::set<std::string> tops(kUsingEverything.begin(), kUsingEverything.end());
    for (const Target& target : build_targets()) {
        tops.insert(target.folder.substr(0, target.folder.find('/')));
    }
    std::vector<std::string> paths;
    for (const std::string& top : tops) {
        if (!fs::is_directory(root / top)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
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

TEST(Layering, EveryIncludeFollowsTheBuildsLinks) {
    const fs::path root = VELOTAR_SOURCE_DIR;
    // A table or a tree that was not found would pass having checked nothing.
    ASSERT_GT(build_targets().size(), 10u) << "layering_uses.txt is missing from the build";
    const std::vector<std::string> paths = sources(root);
    for (const std::string& path : paths) {
        for (const Breach& breach : breaches_in(root, path)) {
            ADD_FAILURE() << breach.where << ": " << breach.what;
        }
    }
    EXPECT_GT(paths.size(), 100u);
}

// The real terminal and the command runner are the program's alone: no
// library above them, and no tool, may link them.
TEST(Layering, OnlyTheProgramLinksTheRealTerminalAndTheCommandRunner) {
    ASSERT_GT(build_targets().size(), 10u) << "layering_uses.txt is missing from the build";
    for (const Target& target : build_targets()) {
        for (const std::string real : {"console/terminal", "console/commands"}) {
            if (target.uses.count(real) > 0 && !within(target.folder, real) &&
                target.name != "velotar") {
                ADD_FAILURE() << target.name << " (" << target.folder << ") links " << real;
            }
        }
    }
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
