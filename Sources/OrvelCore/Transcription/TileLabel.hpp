#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// One participant tile read in one frame of a call: the text on the tile and whether the
// tile carried the call's speaking mark. The rules below are the one place that decides what
// reads as a person's name and whether two names denote the same person. Pure functions.
struct TileLabel {
    std::string name;
    bool speaking = false;

    // 2 to 4 words between spaces, at most 40 characters, each word a capital followed by
    // letters, "-", "'" or "’" (at least two characters), or a capital and a full stop.
    static bool looksLikeName(std::string_view text);

    // The name folded without case and accents, split into runs of letters.
    static std::vector<std::string> nameWords(std::string_view name);

    // Whether `a` and `b` can denote the same person: every word of the shorter (`a` when
    // both have as many), which holds a word of three or more characters, is a word of the
    // other, a one-letter word standing for an initial.
    static bool namesMatch(std::string_view a, std::string_view b);

    // The first of `names` that one of the non-empty `known` names matches.
    static std::optional<std::string> firstMatch(const std::vector<std::string>& names,
                                                 const std::vector<std::string>& known);

    // Whether the first word of `a` (three or more characters) is one of the words of `b`.
    static bool sharesFirstName(std::string_view a, std::string_view b);

    // The first candidate with the same words as `name` spelt differently; else `name`.
    static std::string preferredSpelling(const std::string& name, const std::vector<std::string>& candidates);

    // The name shown for the user: the user's tile name, else the first of `userNames` that
    // reads as a name, else "Me".
    static std::string meName(const std::optional<std::string>& tileName, const std::vector<std::string>& userNames);

    // The name of the only label marked speaking; none with none or several marked.
    static std::optional<std::string> soleSpeaker(const std::vector<TileLabel>& labels);

    bool operator==(const TileLabel&) const = default;
};

} // namespace tovrin
