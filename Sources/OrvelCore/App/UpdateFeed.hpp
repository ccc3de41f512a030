#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// The update feed: a JSON document at the feed address listing the published versions,
// each with its archive's address, size and Ed25519 signature:
//
//   {"items": [{"version": "0.2.0", "url": "https://…/tovrin-0.2.0.zip",
//               "length": 1234567, "signature": "<Base64 of 64 bytes>"}]}
struct UpdateFeed {
    struct Item {
        std::string version;
        std::string url;
        std::optional<std::int64_t> length;
        std::string signature; // Base64
    };

    std::vector<Item> items;

    // Throws DecodingError for a document that is not such a feed. Items without a version, an
    // address or a signature are left out.
    static UpdateFeed parse(std::string_view text);

    // The item with the highest version; none for an empty feed.
    std::optional<Item> newest() const;
};

} // namespace tovrin
