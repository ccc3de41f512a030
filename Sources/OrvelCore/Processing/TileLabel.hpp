#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// One participant tile read in one frame of a call: the text on the tile and whether the
// tile carried the call's speaking mark. Pure functions.
struct TileLabel {
    std::string name;
    bool speaking = false;

    // 2 to 4 words between spaces, at most 40 characters, each word a capital followed by
    // letters, in which dots and hyphens are allowed.
    static bool looksLikeName(std::string_view text);

    // The name folded without case and accents, split into runs of letters.
    static std::vector<std::string> nameWords(std::string_view name);

    // Whether `a` and `b` can denote the same person: every word of the shorter is a word of
    // the other or the start of one (three or more characters), a one-letter word standing for
    // an initial.
    static bool namesMatch(std::string_view a, std::string_view b);

    // The first of `names` that one of the non-empty `known` names matches.
    static std::optional<std::string> firstMatch(const std::vector<std::string>& names,
                                                 const std::vector<std::string>& known);

    // The name of the only label marked speaking; none with none or several marked.
    static std::optional<std::string> soleSpeaker(const std::vector<TileLabel>& labels);

    bool operator==(const TileLabel&) const = default;
};

} // namespace tovrin
