#include <gtest/gtest.h>

#include "OrvelCore/Evidence/EvidenceItem.hpp"

namespace tovrin {
namespace {

TEST(EvidenceItems, placeholdersAndUntimedItemsTakeNoNumber) {
    const auto items = EvidenceItem::items("# Review\n\n"
                                           "## Tasks\n\n"
                                           "- Ship the build [0:10]\n"
                                           "- None. [0:11]\n"
                                           "-   N/A   [0:12]\n"
                                           "- Keine [0:13]\n"
                                           "- Sin responsable definido [0:14]\n"
                                           "- ... [0:15]\n"
                                           "- Untimed task\n\n"
                                           "## Decisions\n\n"
                                           "- None of the above [1:05]\n"
                                           "- Keep the old menu [1:02:03]\n");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], (EvidenceItem{1, "Ship the build", 10, "Tasks"}));
    EXPECT_EQ(items[1], (EvidenceItem{2, "None of the above", 65, "Decisions"}));
    EXPECT_EQ(items[2], (EvidenceItem{3, "Keep the old menu", 3723, "Decisions"}));
}

TEST(EvidenceItems, badSummariesGiveNoItems) {
    EXPECT_TRUE(EvidenceItem::items("").empty());
    EXPECT_TRUE(EvidenceItem::items("Just a paragraph [0:10] with no list.\n").empty());
    EXPECT_TRUE(EvidenceItem::items(std::string("\0\x01\xff\xfe- a [0:01]", 12)).size() <= 1u);
}

TEST(EvidenceItems, matchingPrefersTheNearestAndTheEarlierOnATie) {
    const std::vector<EvidenceItem> items = {{1, "Same", 10, "A"}, {2, "Other", 50, "A"}, {3, "Same", 95, "B"}};
    struct Case {
        std::string text;
        std::optional<double> time;
        std::optional<int> number;
    };
    const Case cases[] = {
        {"Same", 90, 3},
        {"Same", std::nullopt, 1},
        {"Same", 52.5, 1},
        {"same", 10, std::nullopt},
        {"Same ", 10, std::nullopt},
    };
    for (const auto& each : cases) {
        const auto found = EvidenceItem::matching(each.text, each.time, items);
        EXPECT_EQ(found ? std::optional<int>(found->number) : std::nullopt, each.number) << each.text;
    }
}

TEST(EvidenceItems, fileNamesAreShortAndSafe) {
    struct Case {
        int number;
        std::string text;
        std::string extension;
        std::string name;
    };
    const std::string fortyEight = "aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeee"; // 48 characters
    const std::string sixty(60, 'x');
    const Case cases[] = {
        {3, "Fix the login: timeout?", "png", "03 Fix the login timeout.png"},
        {1, "Build: web / deploy", "gif", "01 Build web deploy.gif"},
        {7, fortyEight, "png", "07 " + fortyEight + ".png"},
        {7, fortyEight + " f", "png", "07 " + fortyEight + ".png"},
        {2, sixty, "png", "02 " + std::string(48, 'x') + ".png"},
        {2, "/" + sixty, "png", "02 " + std::string(47, 'x') + ".png"},
        {100, "Hundredth", "png", "100 Hundredth.png"},
        {4, "Trailing dots... ;", "png", "04 Trailing dots.png"},
        {5, "Line\nbreak\ttab", "png", "05 Line break tab.png"},
        {6, "Ünïcödé – ok", "png", "06 Ünïcödé – ok.png"},
    };
    for (const auto& each : cases)
        EXPECT_EQ((EvidenceItem{each.number, each.text, 0, ""}.fileName(each.extension)), each.name) << each.text;
}

} // namespace
} // namespace tovrin
