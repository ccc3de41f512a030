#include "OrvelCore/Theme/LanguageChecklistItems.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

// The items in short: a code ("+fr" when ticked), "—" for a divider, "More" or "More+"
// for the group collapsed or open.
std::vector<std::string> shape(const std::vector<ChecklistItem>& items) {
    std::vector<std::string> result;
    for (const auto& item : items) {
        switch (item.kind) {
        case ChecklistItem::Kind::language: result.push_back((item.ticked ? "+" : "") + item.code); break;
        case ChecklistItem::Kind::divider: result.push_back("—"); break;
        case ChecklistItem::Kind::moreGroup: result.push_back(item.ticked ? "More+" : "More"); break;
        }
    }
    return result;
}

TEST(LanguageChecklistItems, listsTheGroupsInOrder) {
    struct Case {
        const char* name;
        LanguageMenu menu;
        std::vector<std::string> ticked;
        bool showsMore;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"all three, collapsed", {{"es"}, {"en", "fr"}, {"de"}}, {"fr"}, false, {"es", "—", "en", "+fr", "—", "More"}},
        {"expanded", {{"es"}, {"en"}, {"de", "it"}}, {}, true, {"es", "—", "en", "—", "More+", "de", "it"}},
        {"no desktop languages: one divider", {{}, {"en"}, {"de"}}, {}, false, {"en", "—", "More"}},
        {"no common languages: two dividers in a row", {{"es"}, {}, {}}, {"es"}, false, {"+es", "—", "—", "More"}},
        {"a ticked code in no list shows no row", {{}, {"en"}, {}}, {"xx", "en"}, false, {"+en", "—", "More"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shape(checklistItems(c.menu, c.ticked, c.showsMore, "en")), c.expected);
    }
}

TEST(LanguageChecklistItems, aCodeListedTwiceGivesTwoDistinctRows) {
    const auto items = checklistItems({{"es", "es"}, {"es"}, {}}, {"es"}, false, "en");
    std::vector<std::string> ids;
    for (const auto& item : items) ids.push_back(item.id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(items[0].name, "Spanish");
    EXPECT_TRUE(items[1].ticked);
}

} // namespace
} // namespace tovrin
