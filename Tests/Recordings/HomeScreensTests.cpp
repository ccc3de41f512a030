#include "OrvelCore/Recordings/RecordingsHome/HomeScreens.hpp"

#include <algorithm>

#include "OrvelCore/Account/AccountMenu.hpp"
#include "OrvelCore/SettingsFile/ShortcutSettings.hpp"
#include "Recordings/RecordingsFixture.hpp"

namespace tovrin {
namespace {

using Screen = HomeScreens::Screen;
using Place = RecordingsPlace;

class HomeScreensTest : public RecordingsFixture {
protected:
    HomeScreensTest() {
        addRecording("screen", [](RecordingInfo& info) { info.title = "Screen"; });
        addRecording("audio", [](RecordingInfo& info) { info.kind = RecordingInfo::Kind::audio; });
        addRecording("note", [](RecordingInfo& info) {
            info.kind = RecordingInfo::Kind::voiceNote;
            info.title = "Idea";
        });
        model.reload();
    }
    RecordingsModel model{library, settings, live, queue, queue};
    ListingTeamSync team;
};

TEST_F(HomeScreensTest, theOpenedRecordingThenThePlaceChooseTheScreen) {
    struct Case {
        const char* name;
        Place place;
        std::optional<OpenRecording> opened;
        Screen screen;
    };
    for (const Case& c : {
             Case{"voice note", Place::home, OpenRecording::mine("note"), Screen::voiceNote},
             Case{"audio", Place::mine, OpenRecording::mine("audio"), Screen::detail},
             Case{"not listed", Place::ask, OpenRecording::mine("gone"), Screen::detail},
             Case{"team, even named like a note", Place::dictations, OpenRecording::ofTeam("note"), Screen::detail},
             Case{"home", Place::home, std::nullopt, Screen::home},
             Case{"mine", Place::mine, std::nullopt, Screen::mine},
             Case{"team", Place::team, std::nullopt, Screen::team},
             Case{"shared", Place::sharedWithMe, std::nullopt, Screen::sharedWithMe},
             Case{"ask", Place::ask, std::nullopt, Screen::ask},
             Case{"dictations", Place::dictations, std::nullopt, Screen::dictations},
         }) {
        SCOPED_TRACE(c.name);
        model.place = c.place;
        model.opened = c.opened;
        EXPECT_EQ(HomeScreens::screenFor(model), c.screen);
        EXPECT_EQ(HomeScreens::openedVoiceNote(model).has_value(), c.screen == Screen::voiceNote);
    }
}

TEST_F(HomeScreensTest, theTeamIsRefreshedForTeamPlacesWithNoRecordingOpen) {
    struct Case {
        Place place;
        bool listing;
        bool refreshes;
    };
    for (const Case& c : {Case{Place::home, true, true}, Case{Place::team, true, true},
                          Case{Place::sharedWithMe, true, true}, Case{Place::mine, true, false},
                          Case{Place::ask, true, false}, Case{Place::dictations, true, false},
                          Case{Place::home, false, false}, Case{Place::team, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.place));
        EXPECT_EQ(HomeScreens::refreshesTeam({c.place, c.listing}), c.refreshes);
    }
    model.place = Place::sharedWithMe;
    model.opened = OpenRecording::mine("screen");
    EXPECT_EQ(HomeScreens::teamRefreshKey(model), (HomeScreens::TeamRefreshKey{Place::sharedWithMe, false}));
    EXPECT_NE(HomeScreens::teamRefreshKey(model), (HomeScreens::TeamRefreshKey{Place::home, false}));
}

TEST(HomeScreens, onlyAnEscapeWithoutModifiersCancelsTheTrashAlert) {
    using namespace ModifierFlags;
    EXPECT_TRUE(HomeScreens::isPlainEscape(true, 0));
    EXPECT_TRUE(HomeScreens::isPlainEscape(true, secondaryFn)) << "fn is no modifier here";
    for (const Mask held : {shift, control, alternate, command, shift | command})
        EXPECT_FALSE(HomeScreens::isPlainEscape(true, held)) << held;
    EXPECT_FALSE(HomeScreens::isPlainEscape(false, 0));
}

TEST_F(HomeScreensTest, theSidebarCountsAndSelectsItsPlaces) {
    model.dictations = std::vector<DictationHistory::Entry>(3);
    team.entries = {entry("ana", "a1", "A", "Ana"), entry("me", "m1", "B", "Me")};
    model.place = Place::mine;
    auto entries = HomeScreens::sidebarEntries(model, team);
    std::vector<std::string> titles;
    for (const auto& e : entries) titles.push_back(e.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Home", "Shared with me", "Ask", "Spaces", "My recordings",
                                                "My dictations", "Team"}));
    EXPECT_TRUE(entries[3].header);
    EXPECT_EQ(entries[4].count, 2) << "voice notes are not counted";
    EXPECT_EQ(entries[5].count, 3);
    EXPECT_EQ(entries[6].count, 2);
    EXPECT_FALSE(entries[0].count);
    for (const auto& e : entries) EXPECT_EQ(e.selected, !e.header && e.place == Place::mine) << e.title;

    model.opened = OpenRecording::mine("screen");
    for (const auto& e : HomeScreens::sidebarEntries(model, team)) EXPECT_FALSE(e.selected) << e.title;

    team.storage = false;
    EXPECT_FALSE(HomeScreens::sidebarEntries(model, team)[6].count) << "no storage, no count";
    team.preview = true;
    EXPECT_EQ(HomeScreens::sidebarEntries(model, team)[6].count, 2) << "a preview counts without storage";
}

TEST(HomeScreens, theAccountFooterNamesTheTeam) {
    struct Case {
        const char* name;
        std::function<void(TeamSettings&)> edit;
        std::optional<std::string> subtitle;
        std::string accessible;
    };
    for (const Case& c : {
             Case{"no team", [](TeamSettings&) {}, "Just you", "Ana Ruiz, Just you"},
             Case{"own bucket",
                  [](TeamSettings& team) {
                      team.endpoint = "https://s3.example.com";
                      team.bucket = "b";
                  },
                  std::nullopt, "Ana Ruiz"},
             Case{"hosted",
                  [](TeamSettings& team) {
                      team.workspaceID = "w1";
                      team.workspaceName = "Acme";
                  },
                  "Acme", "Ana Ruiz, Acme"},
             Case{"hosted without a name", [](TeamSettings& team) { team.workspaceID = "w1"; }, std::nullopt,
                  "Ana Ruiz"},
         }) {
        SCOPED_TRACE(c.name);
        TeamSettings team;
        c.edit(team);
        const AccountMenu menu(team, "Ana Ruiz");
        EXPECT_EQ(HomeScreens::teamFooterSubtitle(menu), c.subtitle);
        EXPECT_EQ(HomeScreens::teamFooterAccessibleName(menu), c.accessible);
    }
}

TEST(HomeScreens, theEmptyMessageNamesTheCurrentRecordShortcut) {
    ShortcutSettings shortcuts;
    EXPECT_EQ(HomeScreens::emptyHistory("", false, shortcuts),
              (HomeScreens::EmptyMessage{"No recordings", "Ctrl+Alt+Super+R records from any app"}));
    shortcuts.record = KeyCombo{.keyCode = 15, .control = true, .option = true, .shift = true};
    EXPECT_EQ(HomeScreens::emptyHistory("", false, shortcuts).hint, "Ctrl+Alt+Shift+R records from any app")
        << "a changed shortcut is named as it is now";
    shortcuts.record = KeyCombo{.keyCode = 15};
    EXPECT_FALSE(HomeScreens::emptyHistory("", false, shortcuts).hint) << "a key that cannot be a shortcut";
    EXPECT_EQ(HomeScreens::emptyHistory("abc", true, shortcuts),
              (HomeScreens::EmptyMessage{"No results for \u201Cabc\u201D", std::nullopt}));
    EXPECT_EQ(HomeScreens::emptyHistory("", true, shortcuts).line, "No results for \u201C\u201D");
}

TEST_F(HomeScreensTest, eachSpaceShowsItsListOrItsMessage) {
    using Content = HomeScreens::SpaceContent;
    auto page = HomeScreens::spacePage(model, team, RecordingSpace::team);
    EXPECT_EQ(page.title, "Team");
    EXPECT_EQ(page.content, Content::empty);
    EXPECT_EQ(page.message, "Nothing shared yet") << "a first listing still running shows no progress";
    EXPECT_FALSE(page.members);

    team.error = "The bucket said no";
    page = HomeScreens::spacePage(model, team, RecordingSpace::sharedWithMe);
    EXPECT_EQ(page.content, Content::error);
    EXPECT_EQ(page.message, "The bucket said no");
    team.entries = {entry("me", "screen", "Screen", "Me"), entry("ana", "a1", "Roadmap", "Ana")};
    page = HomeScreens::spacePage(model, team, RecordingSpace::team);
    EXPECT_EQ(page.content, Content::list) << "entries from before keep the list up";
    EXPECT_EQ(page.members, "Me and Ana");
    EXPECT_EQ(page.rows.size(), 2u);

    team.entries = {entry("me", "screen", "Screen", "Me")};
    team.error.reset();
    page = HomeScreens::spacePage(model, team, RecordingSpace::sharedWithMe);
    EXPECT_EQ(page.content, Content::empty);
    EXPECT_EQ(page.message, "No one has shared anything yet");

    team.storage = false;
    page = HomeScreens::spacePage(model, team, RecordingSpace::team);
    EXPECT_EQ(page.content, Content::noTeam);
    EXPECT_FALSE(page.members);

    page = HomeScreens::spacePage(model, team, RecordingSpace::mine);
    EXPECT_EQ(page.content, Content::list) << "the own space needs no team";
    model.search = "abc";
    page = HomeScreens::spacePage(model, team, RecordingSpace::mine);
    EXPECT_EQ(page.message, "No results for \u201Cabc\u201D");
    model.search = "idea";
    EXPECT_EQ(HomeScreens::spacePage(model, team, RecordingSpace::mine).content, Content::empty)
        << "voice notes never show in the own space";
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

TEST_F(HomeScreensTest, returnInTheSearchOpensTheFirstRecordingListed) {
    std::vector<HistoryItem> shown;
    for (const auto& info : model.recordings)
        if (info.kind != RecordingInfo::Kind::voiceNote) shown.emplace_back(info);
    std::reverse(shown.begin(), shown.end());
    EXPECT_FALSE(HomeScreens::openFirstMatch(model, {})) << "nothing listed, nothing opens";
    EXPECT_FALSE(model.opened);
    ASSERT_TRUE(HomeScreens::openFirstMatch(model, shown));
    EXPECT_EQ(model.opened, shown.front().id) << "the first in the order shown";
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

TEST(HomeScreensListReturn, backFromARecordingGivesTheListItsRowAndTheKeyboardAgain) {
    using Spot = HomeScreens::ListReturn::Spot;
    const auto call = OpenRecording::mine("call");
    const auto related = OpenRecording::mine("related");
    struct Step {
        Screen from;
        Screen to;
        std::optional<OpenRecording> opened;
        bool keyboard;
        std::optional<Spot> given;
    };
    struct Journey {
        const char* name;
        std::vector<Step> steps;
    };
    const Journey journeys[] = {
        {"opened from the home by keyboard and back",
         {{Screen::home, Screen::detail, call, true, std::nullopt},
          {Screen::detail, Screen::home, std::nullopt, false, Spot{Screen::home, call, true}}}},
        {"opened from a space with the pointer: the row, not the keyboard",
         {{Screen::mine, Screen::voiceNote, call, false, std::nullopt},
          {Screen::voiceNote, Screen::mine, std::nullopt, false, Spot{Screen::mine, call, false}}}},
        {"given back once only",
         {{Screen::home, Screen::detail, call, true, std::nullopt},
          {Screen::detail, Screen::home, std::nullopt, false, Spot{Screen::home, call, true}},
          {Screen::home, Screen::home, std::nullopt, false, std::nullopt}}},
        {"on to a related recording, then back: the row that opened the first",
         {{Screen::home, Screen::detail, call, true, std::nullopt},
          {Screen::detail, Screen::detail, related, false, std::nullopt},
          {Screen::detail, Screen::home, std::nullopt, false, Spot{Screen::home, call, true}}}},
        {"another place chosen from the recording",
         {{Screen::home, Screen::detail, call, true, std::nullopt},
          {Screen::detail, Screen::team, std::nullopt, false, std::nullopt},
          {Screen::team, Screen::home, std::nullopt, false, std::nullopt}}},
        {"by way of the Ask page",
         {{Screen::home, Screen::detail, call, true, std::nullopt},
          {Screen::detail, Screen::ask, std::nullopt, false, std::nullopt},
          {Screen::ask, Screen::home, std::nullopt, false, std::nullopt}}},
        {"a voice note opened from My dictations by keyboard and back",
         {{Screen::dictations, Screen::voiceNote, call, true, std::nullopt},
          {Screen::voiceNote, Screen::dictations, std::nullopt, false, Spot{Screen::dictations, call, true}}}},
        {"a recording opened from neither list",
         {{Screen::ask, Screen::detail, call, false, std::nullopt},
          {Screen::detail, Screen::home, std::nullopt, false, std::nullopt}}},
    };
    for (const Journey& journey : journeys) {
        SCOPED_TRACE(journey.name);
        HomeScreens::ListReturn back;
        int index = 0;
        for (const Step& step : journey.steps) {
            SCOPED_TRACE(index++);
            EXPECT_EQ(back.change(step.from, step.to, step.opened, step.keyboard), step.given);
        }
    }
}

// A recording moved to the Trash from its page, or from its row, leaves the keyboard to the row
// that took its place: the next one, or the one before when it was the last.
TEST(HomeScreensListReturn, theRowsBesideTheOpenedOneTakeItsPlaceOnceItIsGone) {
    const auto one = OpenRecording::mine("one");
    const auto two = OpenRecording::mine("two");
    const auto three = OpenRecording::mine("three");
    const std::vector<OpenRecording> shown{one, two, three};
    HomeScreens::ListReturn back;
    EXPECT_EQ(back.change(Screen::home, Screen::detail, two, true, shown), std::nullopt);
    const auto given = back.change(Screen::detail, Screen::home, std::nullopt, false);
    ASSERT_TRUE(given);
    EXPECT_EQ(given->neighbours, (std::vector<OpenRecording>{three, one}));

    const struct {
        const char* name;
        std::vector<OpenRecording> listed;
        OpenRecording row;
        std::optional<OpenRecording> landing;
    } cases[] = {
        {"the row still listed", shown, two, two},
        {"the row gone: the next one", {one, three}, two, three},
        {"the last row gone: the one before", {one, two}, three, two},
        {"the first row gone", {two, three}, one, two},
        {"the row and its neighbours gone", {OpenRecording::mine("other")}, two, std::nullopt},
        {"a row that was not shown", {one, three}, OpenRecording::mine("unknown"), std::nullopt},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(HomeScreens::landingRow(each.listed, each.row, HomeScreens::neighboursOf(shown, each.row)),
                  each.landing);
    }
    EXPECT_TRUE(HomeScreens::neighboursOf({one}, one).empty()) << "a list of one row";
}

} // namespace
} // namespace tovrin
