#include "OrvelCore/Recordings/RecordingDetailView/MomentCard.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

TEST(MomentCardTest, controlsFollowTheItemBeingMadeAndTheControllersMessage) {
    const EvidenceItem second{2, "Fix the login: timeout?", 12, "Tasks"};
    const EvidenceItem third{3, "Ship it", 20, "Tasks"};
    const struct {
        const char* name;
        const EvidenceItem& item;
        std::set<int> busy;
        std::optional<std::string> message;
        bool enabled;
        bool spinner;
        std::optional<std::string> status;
    } cases[] = {
        {"idle", second, {}, std::nullopt, true, false, std::nullopt},
        {"its card is being made", second, {2}, std::nullopt, false, true, "Making the evidence…"},
        {"being made, with a message", second, {2}, "Card copied", false, true, "Card copied"},
        // The focus moved on while item 2 is still being made.
        {"another item is being made", third, {2}, std::nullopt, true, false, std::nullopt},
        {"another item is being made, with a message", third, {2}, "Card saved", true, false, "Card saved"},
        {"a failure stays until cleared", third, {}, "Couldn’t make the evidence", true, false,
         "Couldn’t make the evidence"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MomentCard card = MomentCard::of(c.item, c.busy, c.message, false);
        EXPECT_EQ(card.enabled, c.enabled);
        EXPECT_EQ(card.spinner, c.spinner);
        EXPECT_EQ(card.status, c.status);
    }
}

TEST(MomentCardTest, audioOffersNoGIFAndNamesFollowTheItem) {
    const EvidenceItem item{7, "Crash on save / load", 8, "Bugs"};
    const MomentCard video = MomentCard::of(item, {}, std::nullopt, false);
    EXPECT_TRUE(video.offersGIF);
    EXPECT_EQ(video.cardName, item.fileName("png"));
    EXPECT_EQ(video.gifName, item.fileName("gif"));
    EXPECT_EQ(video.cardName.substr(0, 3), "07 ");
    EXPECT_EQ(video.cardName.find('/'), std::string::npos);
    EXPECT_FALSE(MomentCard::of(item, {}, std::nullopt, true).offersGIF);
}

} // namespace
} // namespace tovrin
