#include "OrvelCore/Notes/NotesText.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <regex>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Notes/TranscriptDocument.hpp"

namespace tovrin::NotesText {
namespace {

constexpr std::string_view noBreakSpace = "\xC2\xA0";

// A stamp m:ss or h:mm:ss, optionally followed by an en dash or a hyphen and an end time,
// in square brackets. The dash is spelled as an alternative because it is three bytes long.
const std::regex& stampPattern() {
    static const std::regex pattern(R"(\[((?:\d{1,2}:)?\d{1,2}:\d{2})(?:(?:\xE2\x80\x93|-)((?:\d{1,2}:)?\d{1,2}:\d{2}))?\])");
    return pattern;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

std::vector<NotesStamp> stamps(std::string_view text) {
    std::vector<NotesStamp> found;
    using Iterator = std::regex_iterator<std::string_view::const_iterator>;
    for (Iterator match(text.begin(), text.end(), stampPattern()), end; match != end; ++match) {
        const auto seconds = TranscriptDocument::seconds((*match)[1].str());
        if (!seconds || !std::isfinite(*seconds) || *seconds < 0) continue;
        const auto start = static_cast<std::size_t>(match->position(0));
        const auto length = static_cast<std::size_t>(match->length(0));
        found.push_back({start, length, std::string(text.substr(start + 1, length - 2)), seekLink(*seconds)});
    }
    return found;
}

std::string seekLink(double seconds) {
    const auto whole = static_cast<long long>(std::trunc(seconds));
    return std::string(notesTimeScheme) + "://" + std::string(notesTimeHost) + "/" + std::to_string(whole);
}

std::optional<double> seekSeconds(std::string_view scheme, std::string_view host, std::string_view path) {
    if (scheme != notesTimeScheme || host != notesTimeHost) return std::nullopt;
    const auto slash = path.rfind('/');
    const auto last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (last.empty()) return std::nullopt;
    // Only plain decimal notation: digits with at most one point, no sign, no exponent.
    const bool decimal = std::all_of(last.begin(), last.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }) &&
                         std::count(last.begin(), last.end(), '.') <= 1 && last != ".";
    if (!decimal) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(last.data(), last.data() + last.size(), value);
    if (error != std::errc() || end != last.data() + last.size()) return std::nullopt;
    if (!std::isfinite(value) || value < 0) return std::nullopt;
    return value;
}

std::vector<int> visibleMarks(const std::vector<NoteBlock>& blocks, std::optional<int> hovered,
                              std::optional<int> highlighted, bool marks) {
    std::vector<int> shown;
    if (!marks) return shown;
    for (const auto index : {hovered, highlighted}) {
        if (!index || *index < 0 || static_cast<std::size_t>(*index) >= blocks.size()) continue;
        if (!blocks[static_cast<std::size_t>(*index)].time) continue;
        if (std::find(shown.begin(), shown.end(), *index) == shown.end()) shown.push_back(*index);
    }
    std::sort(shown.begin(), shown.end());
    return shown;
}

std::string plainText(std::string_view copied) {
    std::string result;
    std::size_t start = 0;
    while (true) {
        const auto newline = copied.find('\n', start);
        auto line = copied.substr(start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
        if (startsWith(line, "\xE2\x80\xA2\t")) {
            result += "\xE2\x80\xA2 ";
            line.remove_prefix(4);
        } else if (startsWith(line, "\xE2\x97\xA6\t")) {
            result += "    \xE2\x97\xA6 ";
            line.remove_prefix(4);
        }
        result += line;
        if (newline == std::string_view::npos) break;
        result += '\n';
        start = newline + 1;
    }
    return result;
}

std::string withoutMarkRoom(std::string_view copied) {
    std::string result;
    result.reserve(copied.size());
    for (std::size_t index = 0; index < copied.size();) {
        if (copied.substr(index, noBreakSpace.size()) == noBreakSpace) {
            const auto after = index + noBreakSpace.size();
            if (after == copied.size() || copied[after] == '\n') {
                index = after;
                continue;
            }
        }
        result += copied[index];
        ++index;
    }
    return result;
}

std::vector<GoToAction> goToActions(const std::vector<NoteBlock>& blocks, bool marks) {
    std::vector<GoToAction> actions;
    if (!marks) return actions;
    for (const auto& block : blocks) {
        if (!block.time) continue;
        actions.push_back({localizedFormat("Go to %@", {clockText(*block.time)}) + ": " + block.text, *block.time});
    }
    return actions;
}

} // namespace tovrin::NotesText
