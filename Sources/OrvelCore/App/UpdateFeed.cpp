#include "OrvelCore/App/UpdateFeed.hpp"

#include "OrvelCore/App/UpdateState.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"

namespace tovrin {

UpdateFeed UpdateFeed::parse(std::string_view text) {
    const Json document = json::parse(text);
    if (!document.is_object()) throw DecodingError("the update feed is not a JSON object");
    UpdateFeed feed;
    std::vector<Json> items;
    json::read(document, "items", items);
    for (const Json& entry : items) {
        if (!entry.is_object()) continue;
        Item item;
        json::read(entry, "version", item.version);
        json::read(entry, "url", item.url);
        json::read(entry, "length", item.length);
        json::read(entry, "signature", item.signature);
        if (item.version.empty() || item.url.empty() || item.signature.empty()) continue;
        feed.items.push_back(std::move(item));
    }
    return feed;
}

std::optional<UpdateFeed::Item> UpdateFeed::newest() const {
    std::optional<Item> best;
    for (const Item& item : items)
        if (!best || compareVersions(best->version, item.version) < 0) best = item;
    return best;
}

} // namespace tovrin
