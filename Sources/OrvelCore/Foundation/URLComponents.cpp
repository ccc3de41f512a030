#include "OrvelCore/Foundation/URLComponents.hpp"

#include <algorithm>
#include <cctype>

namespace tovrin {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            decoded += text[index];
            continue;
        }
        if (index + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[index + 1]);
        const int low = hexValue(text[index + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        index += 2;
    }
    return decoded;
}

bool isSchemeCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

} // namespace

std::optional<URLComponents> URLComponents::parse(std::string_view text) {
    if (std::any_of(text.begin(), text.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte <= 0x20 || byte == 0x7f;
        }))
        return std::nullopt;

    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::string_view scheme = text.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme.front())) ||
        !std::all_of(scheme.begin(), scheme.end(), isSchemeCharacter))
        return std::nullopt;

    URLComponents url;
    url.scheme = std::string(scheme);
    std::string_view rest = text.substr(colon + 1);

    if (const auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    std::string_view query;
    bool hasQuery = false;
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        query = rest.substr(question + 1);
        hasQuery = true;
        url.encodedQuery = std::string(query);
        rest = rest.substr(0, question);
    }

    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        url.encodedAuthority = std::string(authority);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
        const auto closing = authority.starts_with('[') ? authority.find(']') : std::string_view::npos;
        const auto portColon = authority.find(':', closing == std::string_view::npos ? 0 : closing);
        if (portColon != std::string_view::npos) {
            const std::string_view digits = authority.substr(portColon + 1);
            if (!digits.empty()) {
                if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) {
                        return std::isdigit(static_cast<unsigned char>(c));
                    }))
                    return std::nullopt;
                const int port = std::stoi(std::string(digits));
                if (port > 65535) return std::nullopt;
                url.port = port;
            }
            authority = authority.substr(0, portColon);
        }
        auto host = percentDecoded(authority);
        if (!host) return std::nullopt;
        url.host = std::move(*host);
    }
    url.encodedPath = std::string(rest);
    auto path = percentDecoded(rest);
    if (!path) return std::nullopt;
    url.path = std::move(*path);

    if (hasQuery && !query.empty()) {
        std::size_t start = 0;
        while (start <= query.size()) {
            const auto end = std::min(query.find('&', start), query.size());
            const std::string_view item = query.substr(start, end - start);
            QueryItem parsed;
            const auto equals = item.find('=');
            auto name = percentDecoded(item.substr(0, equals));
            if (!name) return std::nullopt;
            parsed.name = std::move(*name);
            if (equals != std::string_view::npos) {
                auto value = percentDecoded(item.substr(equals + 1));
                if (!value) return std::nullopt;
                parsed.value = std::move(*value);
            }
            url.queryItems.push_back(std::move(parsed));
            start = end + 1;
        }
    }
    return url;
}

std::string URLComponents::string() const {
    std::string text = scheme + ":";
    if (encodedAuthority) text += "//" + *encodedAuthority;
    text += encodedPath;
    if (encodedQuery) text += "?" + *encodedQuery;
    return text;
}

std::string URLComponents::lastPathComponent() const {
    std::string_view path = this->path;
    while (path.ends_with('/'))
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

const URLComponents::QueryItem* URLComponents::firstItem(std::string_view name) const {
    const auto found =
        std::find_if(queryItems.begin(), queryItems.end(), [&](const QueryItem& item) { return item.name == name; });
    return found == queryItems.end() ? nullptr : &*found;
}

std::string fileURL(const std::filesystem::path& file) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char c : file.string()) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
        if (kept) {
            url += char(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 0xF];
        }
    }
    return url;
}

} // namespace tovrin
