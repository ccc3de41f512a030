#include "OrvelCore/Foundation/LinkDetector.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Text.hpp"

namespace tovrin::LinkDetector {
namespace {

bool isAlphanumeric(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
           (character >= '0' && character <= '9');
}

// Characters that end a link: white space and the few that never stand unquoted in an address
// written in prose.
bool endsLink(unsigned char character) {
    if (character <= ' ' || character == 0x7f) return true;
    switch (character) {
    case '<':
    case '>':
    case '"':
    case '`':
    case '{':
    case '}':
    case '|':
    case '\\':
    case '^': return true;
    default: return false;
    }
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && asciiLowercased(text.substr(0, prefix.size())) == prefix;
}

// The length of the link when it loses the punctuation that belongs to the sentence around it.
std::size_t trimmedLength(std::string_view link) {
    std::size_t length = link.size();
    while (length > 0) {
        const char last = link[length - 1];
        if (last == '.' || last == ',' || last == ';' || last == ':' || last == '!' || last == '?' || last == '\'' ||
            last == '*') {
            --length;
            continue;
        }
        const char opener = last == ')' ? '(' : last == ']' ? '[' : '\0';
        if (opener == '\0') break;
        const std::string_view kept = link.substr(0, length - 1);
        const auto opened = std::count(kept.begin(), kept.end(), opener);
        const auto closed = std::count(kept.begin(), kept.end(), last);
        if (opened > closed) break;
        --length;
    }
    return length;
}

// The length of the scheme or "www." that starts a link at `text`, zero for none.
std::size_t linkStart(std::string_view text) {
    if (startsWithIgnoringCase(text, "https://")) return 8;
    if (startsWithIgnoringCase(text, "http://")) return 7;
    if (startsWithIgnoringCase(text, "www.")) return 4;
    return 0;
}

} // namespace

std::vector<std::string> links(std::string_view text) {
    std::vector<std::string> found;
    std::size_t index = 0;
    while (index < text.size()) {
        const bool atWordStart = index == 0 || !isAlphanumeric(text[index - 1]);
        const std::size_t start = atWordStart ? linkStart(text.substr(index)) : 0;
        if (start == 0) {
            ++index;
            continue;
        }
        std::size_t end = index;
        while (end < text.size() && !endsLink(static_cast<unsigned char>(text[end])))
            ++end;
        const std::string_view run = text.substr(index, trimmedLength(text.substr(index, end - index)));
        index = end;
        if (run.size() <= start) continue;
        std::string link(run);
        if (start == 4) link = "http://" + link;
        if (Endpoints::parse(link)) found.push_back(std::move(link));
    }
    return found;
}

} // namespace tovrin::LinkDetector
