// The update feed: a document either reads as a feed or is refused with a DecodingError, and
// every item kept has its version, address and signature.
#include "Fuzz/FuzzInput.hpp"
#include "OrvelCore/App/UpdateFeed.hpp"
#include "OrvelCore/Foundation/JsonDecoding.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tovrin;
    UpdateFeed feed;
    try {
        feed = UpdateFeed::parse(fuzz::text(data, size));
    } catch (const DecodingError&) {
        return 0;
    }
    for (const auto& item : feed.items) {
        if (item.version.empty() || item.url.empty() || item.signature.empty()) fuzz::fail("an incomplete item kept");
    }
    if (feed.newest().has_value() == feed.items.empty()) fuzz::fail("no newest item of a feed with items");
    return 0;
}
