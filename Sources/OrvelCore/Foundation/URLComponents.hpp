#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// The parts of an absolute URL as the URL-scheme commands read them. The host, path and
// query names and values are percent-decoded and kept as written otherwise; the scheme is
// kept as written too, so that callers decide how to compare it.
struct URLComponents {
    struct QueryItem {
        std::string name;
        std::optional<std::string> value; // none for an item without "="
    };

    std::string scheme;
    std::optional<std::string> host; // none without an authority ("scheme:path")
    std::optional<int> port;         // none when the authority names no port
    std::string path;                // with its leading "/", empty when there is none
    std::vector<QueryItem> queryItems;

    // The same parts as written, still percent-encoded: the authority (user, host and port),
    // the path and the query (none without a "?"). `string()` rebuilds the URL from these,
    // so a caller that sets them changes what it gives.
    std::optional<std::string> encodedAuthority;
    std::string encodedPath;
    std::optional<std::string> encodedQuery;

    // None for text that is no absolute URL: no scheme, a scheme with characters other than
    // letters, digits, "+", "-" and ".", white space or control characters anywhere, or a
    // percent sign that does not start an escape.
    static std::optional<URLComponents> parse(std::string_view text);

    // The URL from the scheme and the encoded parts; the fragment is not kept.
    std::string string() const;

    // The last non-empty component of the path; empty when there is none.
    std::string lastPathComponent() const;

    // The first query item called `name`, when there is one.
    const QueryItem* firstItem(std::string_view name) const;
};

// The "file://" address of a local file, its path percent-encoded so that spaces, "#", "%"
// and the other characters a URL reserves survive the trip to the desktop's opener.
std::string fileURL(const std::filesystem::path& file);

} // namespace tovrin
