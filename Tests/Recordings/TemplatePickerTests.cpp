#include "OrvelCore/Recordings/TemplatePicker.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using ID = NoteTemplate::ID;

std::vector<std::string> checkedTitles(const std::vector<TemplatePicker::Item>& items) {
    std::vector<std::string> titles;
    for (const auto& item : items)
        if (item.checked) titles.push_back(item.title);
    return titles;
}

TEST(TemplatePickerTest, theLabelNamesTheTemplateOfTheNotes) {
    EXPECT_EQ(TemplatePicker::label(std::nullopt, {}), "Automatic");
    EXPECT_EQ(TemplatePicker::label(ID::walkthrough, {}), "Process walkthrough");
}

TEST(TemplatePickerTest, theCheckFollowsTheUsersChoiceAndBlankTemplatesCannotBePicked) {
    const auto automatic = TemplatePicker::items(std::nullopt, {});
    ASSERT_EQ(automatic.size(), 7u);
    EXPECT_EQ(automatic[0].value, std::nullopt);
    EXPECT_TRUE(automatic[1].dividerBefore);
    EXPECT_EQ(automatic[6].value, "custom");
    EXPECT_EQ(checkedTitles(automatic), std::vector<std::string>{"Automatic"});
    EXPECT_FALSE(automatic[6].enabled) << "a custom template never written";

    EXPECT_EQ(checkedTitles(TemplatePicker::items("review", {})), std::vector<std::string>{"App or design review"});
    EXPECT_TRUE(checkedTitles(TemplatePicker::items("gibberish", {})).empty());

    NoteTemplates written;
    written.edited["custom"] = "  Write a limerick.  ";
    EXPECT_TRUE(TemplatePicker::items(std::nullopt, written)[6].enabled);
    written.edited["custom"] = " \n ";
    EXPECT_FALSE(TemplatePicker::items(std::nullopt, written)[6].enabled);
}

} // namespace
} // namespace tovrin
