#include "OrvelCore/Recordings/RecordingDetailView/ChangeRow.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Recordings/RecordingDetailView/TaskCaption.hpp"

namespace tovrin {
namespace {

TEST(ChangeRowRules, theMarkerIsTheTimeThenTheNumberThenNothing) {
    struct Case {
        const char* name;
        std::optional<double> time;
        std::optional<int> number;
        ChangeRow::Marker marker;
    };
    const Case cases[] = {
        {"neither", std::nullopt, std::nullopt, ChangeRow::Marker::none},
        {"time only", 75.0, std::nullopt, ChangeRow::Marker::time},
        {"time at zero", 0.0, std::nullopt, ChangeRow::Marker::time},
        {"number only", std::nullopt, 3, ChangeRow::Marker::number},
        {"both", 12.0, 3, ChangeRow::Marker::time},
    };
    for (const auto& c : cases) {
        ChangeRow row;
        row.time = c.time;
        row.number = c.number;
        EXPECT_EQ(row.marker(), c.marker) << c.name;
    }
}

TEST(ChangeRowRules, theNumberIsShownAsItsDigits) {
    ChangeRow row;
    row.number = 12;
    EXPECT_EQ(row.numberText(), "12");
    row.number = 0;
    EXPECT_EQ(row.numberText(), "0");
}

TEST(ChangeRowRules, anOpeningRowsTextIsAButtonAndNeverSelectable) {
    struct Case {
        const char* name;
        bool open;
        bool selectable;
        ChangeRow::TextMode mode;
        bool tints;
    };
    const Case cases[] = {
        {"open and selectable", true, true, ChangeRow::TextMode::button, true},
        {"open", true, false, ChangeRow::TextMode::button, true},
        {"selectable", false, true, ChangeRow::TextMode::selectable, false},
        {"neither", false, false, ChangeRow::TextMode::plain, false},
    };
    for (const auto& c : cases) {
        ChangeRow row;
        if (c.open) row.open = [] {};
        row.selectable = c.selectable;
        EXPECT_EQ(row.textMode(), c.mode) << c.name;
        EXPECT_EQ(row.hover().enabled, c.tints) << c.name;
        EXPECT_EQ(row.hover().fill().has_value(), c.tints) << c.name;
    }
}

TEST(ChangeRowRules, aDoneRowIsStruckThroughInTheSecondaryInk) {
    ChangeRow row;
    EXPECT_FALSE(row.struckThrough());
    EXPECT_EQ(row.textColor(), Theme::ink);
    row.done = true;
    EXPECT_TRUE(row.struckThrough());
    EXPECT_EQ(row.textColor(), Theme::secondaryInk);
}

TEST(ChangeRowRules, theBoxShowsOnlyWithAToggleAndTheStampSeeksToTheRowsTime) {
    std::vector<double> seeks;
    ChangeRow row;
    row.seek = [&](double seconds) { seeks.push_back(seconds); };
    EXPECT_FALSE(row.showsCheck());
    row.seekToTime(); // no time: nothing to seek to
    row.time = 42.5;
    row.seekToTime();
    EXPECT_EQ(seeks, (std::vector<double>{42.5}));
    row.toggle = [] {};
    EXPECT_TRUE(row.showsCheck());
}

TEST(HoverFillRules, theTintFollowsThePointerAtSeventyPercent) {
    HoverFill fill{7};
    EXPECT_FALSE(fill.fillOpacity());
    fill.pointerEntered();
    EXPECT_EQ(fill.fillOpacity(), 0.7);
    fill.pointerLeft();
    EXPECT_FALSE(fill.fillOpacity());
    EXPECT_EQ(OpenHover{true}.fill()->radius, 7);
    EXPECT_FALSE(OpenHover{true}.fill()->hovering);
}

MeetingIdentity meetingWith(std::vector<MeetingIdentity::Person> people) {
    MeetingIdentity identity;
    identity.people = std::move(people);
    identity.ownEmails = {"me@example.org"};
    return identity;
}

TEST(ChangeSourceHeaderRules, aMeetingsBadgeWinsOverTheApplicationIcon) {
    const auto ana = MeetingIdentity::Person::fromCalendar("Ana Ruiz", "ana@acme.com", false, false);
    const auto me = MeetingIdentity::Person::fromCalendar("Me", "me@example.org", true, true);
    struct Case {
        const char* name;
        std::optional<MeetingIdentity> identity;
        bool badge;
    };
    const Case cases[] = {
        {"no identity", std::nullopt, false},
        {"only the user", meetingWith({me}), false},
        {"another person", meetingWith({me, ana}), true},
    };
    for (const auto& c : cases) {
        ChangeSourceHeader header;
        header.bundleID = "us.zoom.xos";
        header.meetingIdentity = c.identity;
        const auto icon = header.icon();
        EXPECT_EQ(icon.badge.has_value(), c.badge) << c.name;
        if (c.badge) {
            EXPECT_EQ(icon.badge, c.identity->badge()) << c.name;
            EXPECT_FALSE(icon.bundleID) << c.name;
        } else {
            EXPECT_EQ(icon.bundleID, std::optional<std::string>("us.zoom.xos")) << c.name;
        }
    }
}

} // namespace
TEST(TaskCaptionTest, joinsWhatIsKnownOfATask) {
    using Text = std::optional<std::string>;
    const struct {
        const char* name;
        Text owner, due, sent;
        std::optional<TaskCaption> expected;
    } cases[] = {
        {"nothing", {}, {}, {}, std::nullopt},
        {"sent only", {}, {}, "In Linear", TaskCaption{"In Linear", "In Linear"}},
        {"owner and due", "Ana", "Friday", {}, TaskCaption{"Ana \u00B7 by Friday", "Owner: Ana, Due: Friday"}},
        {"due only", {}, "Friday", {}, TaskCaption{"by Friday", "Due: Friday"}},
        {"all three", "Ana", "Friday", "In Jira",
         TaskCaption{"Ana \u00B7 by Friday \u00B7 In Jira", "Owner: Ana, Due: Friday, In Jira"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TaskCaption::of(c.owner, c.due, c.sent), c.expected);
    }
}

} // namespace tovrin
