#include "OrvelCore/HandoffActions/CardCache.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

EvidenceItem item(int number, std::string text) {
    return {number, std::move(text), 10, "Tasks"};
}

TEST(CardCache, theKeyNamesTheRecordingItsTitleAndTheItem) {
    RecordingInfo recording;
    recording.id = "r1";
    recording.title = "Weekly sync";
    EXPECT_EQ(CardCache<std::string>::key(recording, item(3, "Ship it")), "r1|Weekly sync|3|Ship it");
    recording.title.clear();
    recording.kind = RecordingInfo::Kind::voiceNote;
    EXPECT_EQ(CardCache<std::string>::key(recording, item(1, "a|b")), "r1|Voice note|1|a|b") << "the shown title counts";
}

TEST(CardCache, itKeepsTheSixteenCardsUsedLast) {
    CardCache<std::string> cache;
    for (int index = 0; index < 16; ++index) cache.store("k" + std::to_string(index), "png " + std::to_string(index));
    ASSERT_EQ(cache.size(), 16u);
    ASSERT_NE(cache.find("k0"), nullptr); // used again: now the newest
    cache.store("k16", "png 16");
    EXPECT_EQ(cache.size(), 16u);
    EXPECT_EQ(cache.find("k1"), nullptr) << "the card used longest ago went";
    ASSERT_NE(cache.find("k0"), nullptr);
    EXPECT_EQ(*cache.find("k0"), "png 0");

    // A card drawn again under the same key replaces the kept one and takes no room.
    cache.store("k5", "png 5 again");
    EXPECT_EQ(cache.size(), 16u);
    EXPECT_EQ(*cache.find("k5"), "png 5 again");
    EXPECT_EQ(cache.find("missing"), nullptr);
}

} // namespace
} // namespace tovrin
