#pragma once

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
    std::string path;                // with its leading "/", empty when there is none
    std::vector<QueryItem> queryItems;

    // None for text that is no absolute URL: no scheme, a scheme with characters other than
    // letters, digits, "+", "-" and ".", white space or control characters anywhere, or a
    // percent sign that does not start an escape.
    static std::optional<URLComponents> parse(std::string_view text);

    // The last non-empty component of the path; empty when there is none.
    std::string lastPathComponent() const;

    // The first query item called `name`, when there is one.
    const QueryItem* firstItem(std::string_view name) const;
};

} // namespace tovrin
