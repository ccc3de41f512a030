#include "Layering/IncludeLayering.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace tovrin {
namespace {

namespace fs = std::filesystem;

struct Include {
    std::string file;   // relative to the source root, with its line: "OrvelCore/Foundation/Paths.hpp:12"
    std::string target; // as written between the quotes or angle brackets
    bool angled = false;
};

// Headers of Qt and of the desktop facilities, which only Sources/Platform/Linux and the views
// may use. The standard library, ICU, libcurl, OpenSSL, libzip and nlohmann::json are allowed.
constexpr std::array platformPrefixes = {
    "Q",          "qt",         "X11/",           "xcb/",        "pulse/",    "libsecret/",
    "atspi/",     "glib",       "gio/",           "gobject/",    "dbus/",     "libavformat/",
    "libavcodec/", "libavutil/", "libswresample/", "libswscale/", "tesseract/", "leptonica/",
    "gif_lib.h",  "wayland",    "pipewire/",
};

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string firstComponent(std::string_view path) {
    return std::string(path.substr(0, path.find('/')));
}

std::vector<Include> includesOf(const fs::path& file, const std::string& name) {
    static const std::regex directive(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
    std::vector<Include> found;
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::smatch match;
        if (!std::regex_search(line, match, directive)) continue;
        found.push_back({name + ":" + std::to_string(number), match[2].str(), match[1].str() == "<"});
    }
    return found;
}

bool isSourceFile(const fs::path& path) {
    const auto extension = path.extension().string();
    return extension == ".hpp" || extension == ".cpp" || extension == ".h" || extension == ".cxx" ||
           extension == ".inc";
}

} // namespace

std::vector<std::string> readAreaOrder(const fs::path& orderFile) {
    std::ifstream in(orderFile);
    if (!in) throw std::runtime_error("cannot read " + orderFile.string());
    std::vector<std::string> order;
    std::string line;
    while (std::getline(in, line)) {
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        const auto last = line.find_last_not_of(" \t\r");
        order.push_back(line.substr(first, last - first + 1));
    }
    return order;
}

std::vector<std::string> layeringProblems(const fs::path& sources, const std::vector<std::string>& order) {
    std::set<std::string> problems;
    std::map<std::string, std::size_t> rank;
    for (std::size_t index = 0; index < order.size(); ++index) {
        if (!rank.emplace(order[index], index).second) problems.insert(order[index] + " is listed twice in the area order");
    }

    // Every include of one area by another, by the pair (includer, included).
    std::map<std::pair<std::string, std::string>, std::vector<Include>> areaIncludes;
    std::set<std::string> unlistedAreas;

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(sources)) {
        if (entry.is_regular_file() && isSourceFile(entry.path())) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());

    for (const auto& path : files) {
        const auto name = fs::relative(path, sources).generic_string();
        const auto part = firstComponent(name);
        const auto includes = includesOf(path, name);

        if (part == "Whisper") {
            for (const auto& include : includes) {
                if (!include.angled && !startsWith(include.target, "Whisper/"))
                    problems.insert(include.file + " includes \"" + include.target +
                                    "\": the speech engine includes only its own headers");
            }
            continue;
        }
        if (part == "Platform" || part == "OrvelUI") {
            for (const auto& include : includes) {
                const bool views = startsWith(include.target, "OrvelUI/") && part == "Platform";
                if (!include.angled && (views || startsWith(include.target, "orvel/")))
                    problems.insert(include.file + " includes \"" + include.target + "\", a layer above " + part);
            }
            continue;
        }
        if (part != "OrvelCore") continue;

        const auto inside = name.substr(part.size() + 1);
        if (inside.find('/') == std::string::npos) {
            problems.insert(name + " lies outside every area of OrvelCore");
            continue;
        }
        const auto area = firstComponent(inside);
        if (!rank.contains(area)) unlistedAreas.insert(area);

        for (const auto& include : includes) {
            if (include.angled) {
                for (const std::string_view prefix : platformPrefixes) {
                    if (startsWith(include.target, prefix))
                        problems.insert(include.file + " includes <" + include.target +
                                        ">: OrvelCore includes no Qt or platform header");
                }
                continue;
            }
            if (startsWith(include.target, "Whisper/")) continue;
            if (!startsWith(include.target, "OrvelCore/")) {
                problems.insert(include.file + " includes \"" + include.target +
                                "\": OrvelCore includes only OrvelCore/<Area>/ and Whisper/ headers");
                continue;
            }
            const auto target = include.target.substr(std::string_view("OrvelCore/").size());
            if (target.find('/') == std::string::npos) continue; // reported with the file it names
            const auto other = firstComponent(target);
            if (other == area) continue;
            if (!rank.contains(other)) unlistedAreas.insert(other);
            areaIncludes[{area, other}].push_back(include);
        }
    }

    for (const auto& area : unlistedAreas) problems.insert("area " + area + " is not in the area order");

    for (const auto& [pair, upward] : areaIncludes) {
        const auto& [area, other] = pair;
        if (!rank.contains(area) || !rank.contains(other) || rank[other] < rank[area]) continue;
        for (const auto& include : upward) {
            problems.insert(area + " includes " + other + ", which is above it: " + include.file + " includes \"" +
                            include.target + "\"");
        }
        const auto back = areaIncludes.find({other, area});
        if (back == areaIncludes.end()) continue;
        const auto& down = back->second.front();
        problems.insert(area + " and " + other + " include each other: " + upward.front().file + " includes \"" +
                        upward.front().target + "\" and " + down.file + " includes \"" + down.target + "\"");
    }
    return {problems.begin(), problems.end()};
}

} // namespace tovrin
