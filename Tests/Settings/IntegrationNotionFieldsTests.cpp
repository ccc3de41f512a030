#include "OrvelCore/Settings/NotionFieldsSheet.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using Property = NotionClient::Property;

NotionClient::Database tasksDatabase() {
    return {"db1", "Tasks",
            {{"Due", "date", {}, {}},
             {"Kind", "select", {"Bug", "Idea"}, {}},
             {"Name", "title", {}, {}},
             {"Notes", "rich_text", {}, {}},
             {"Stage", "status", {"Backlog", "Next", "Done"}, {"Next", "Backlog"}},
             {"Tags", "select", {}, {}},
             {"Where", "url", {}, {}}}};
}

class NotionFieldsSheetTest : public ::testing::Test {
protected:
    NotionFieldsSheet make(NotionClient::Database database, NotionSettings settings) {
        return NotionFieldsSheet(
            std::move(database), [this](const NotionSettings& s) { saved = s; }, std::move(settings),
            [this] { ++dismissed; });
    }

    std::optional<NotionSettings> saved;
    int dismissed = 0;
};

TEST_F(NotionFieldsSheetTest, menusOfferOnlyPropertiesOfTheirTypes) {
    auto sheet = make(tasksDatabase(), {});
    const auto names = [](const std::vector<Property>& list) {
        std::vector<std::string> out;
        for (const auto& p : list) out.push_back(p.name);
        return out;
    };
    EXPECT_EQ(names(sheet.properties({"title"})), std::vector<std::string>{"Name"});
    EXPECT_EQ(names(sheet.properties({"status", "select"})), (std::vector<std::string>{"Kind", "Stage", "Tags"}));
    auto bare = make({"db2", "Bare", {{"Name", "title", {}, {}}}}, {});
    EXPECT_TRUE(bare.properties({"rich_text"}).empty());
    EXPECT_TRUE(bare.properties({"url"}).empty());
    EXPECT_EQ(bare.titleMenuTitle(), "Choose");
    EXPECT_EQ(bare.descriptionMenuTitle(), "None");
}

TEST_F(NotionFieldsSheetTest, choosingAStatusTakesTheFirstToDoOptionThenTheFirstOption) {
    auto sheet = make(tasksDatabase(), {});
    const auto db = tasksDatabase();
    struct Case {
        std::size_t property;
        std::string type;
        std::string value;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {4, "status", "Next", {"Backlog", "Next", "Done"}},
        {1, "select", "Bug", {"Bug", "Idea"}},
        {5, "select", "", {}},
    };
    for (const Case& c : cases) {
        sheet.chooseStatus(db.properties[c.property]);
        EXPECT_EQ(sheet.settings().statusType, c.type);
        EXPECT_EQ(sheet.settings().statusValue, c.value);
        EXPECT_EQ(sheet.statusValues(), c.values);
    }
    sheet.chooseStatus(std::nullopt);
    EXPECT_EQ(sheet.settings().statusProperty, "");
    EXPECT_EQ(sheet.settings().statusType, "");
    EXPECT_EQ(sheet.settings().statusValue, "");
    EXPECT_TRUE(sheet.statusValues().empty());
}

TEST_F(NotionFieldsSheetTest, saveNeedsATitleAndKeepsTheDatabaseKeys) {
    const NotionSettings start{.workspace = "Acme", .databaseID = "db1", .databaseName = "Tasks",
                               .statusProperty = "Gone", .statusValue = "Old"};
    auto sheet = make(tasksDatabase(), start);
    EXPECT_TRUE(sheet.statusValues().empty()); // the stored property is no longer there
    EXPECT_EQ(sheet.statusMenuTitle(), "Gone");
    sheet.saveAndClose();
    EXPECT_FALSE(saved);
    EXPECT_EQ(dismissed, 0);

    sheet.chooseTitle("Name");
    sheet.chooseDescription("Notes");
    sheet.chooseLink("Where");
    sheet.saveAndClose();
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, (NotionSettings{.workspace = "Acme", .databaseID = "db1", .databaseName = "Tasks",
                                      .titleProperty = "Name", .descriptionProperty = "Notes",
                                      .statusProperty = "Gone", .statusValue = "Old", .urlProperty = "Where"}));
    EXPECT_EQ(dismissed, 1);

    saved.reset();
    auto other = make(tasksDatabase(), start);
    other.chooseTitle("Name");
    other.cancel();
    EXPECT_FALSE(saved);
}

} // namespace
} // namespace tovrin
