#include "OrvelCore/Dictations/PlainTranscriptText.hpp"

#include <vector>

#include "OrvelCore/Foundation/Text.hpp"

namespace tovrin {

std::string plainTranscriptText(std::string_view markdown) {
    std::vector<std::string_view> lines;
    std::size_t begin = 0;
    while (begin <= markdown.size()) {
        const auto end = markdown.find('\n', begin);
        lines.push_back(markdown.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
        if (end == std::string_view::npos) break;
        begin = end + 1;
    }
    std::string text;
    bool first = true;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        std::string_view line = lines[index];
        if (index == 0 && line.starts_with("# ")) continue;
        if (line.starts_with("**[")) {
            const auto close = line.find("]** ");
            if (close != std::string_view::npos) line.remove_prefix(close + 4);
        }
        if (!first) text += '\n';
        text += line;
        first = false;
    }
    return trimmed(text);
}

} // namespace tovrin
