#include "OrvelCore/Recordings/RecordingsHome/HomeLists.hpp"

#include <functional>

#include "OrvelCore/Theme/LocalizedText.hpp"
#include "Recordings/RecordingsFixture.hpp"

namespace tovrin {
namespace {

class HomeListsTest : public RecordingsFixture {
protected:
    std::vector<std::string> titles(const std::vector<HistoryItem>& items) {
        std::vector<std::string> names;
        for (const auto& item : items) names.push_back(item.mine ? item.title : item.title + "@" + item.owner);
        return names;
    }
    void addOwn() {
        addRecording("2025-01-01 10.00.00", [](RecordingInfo& info) { info.title = "Standup"; });
        addRecording("2025-01-02 10.00.00", [](RecordingInfo& info) {
            info.title = "Pitch";
            info.shared = true;
        });
        addRecording("2025-01-03 10.00.00", [](RecordingInfo& info) {
            info.title = "Idea";
            info.kind = RecordingInfo::Kind::voiceNote;
        });
        model.reload();
        team.entries = {entry("me", "2025-01-02 10.00.00", "Pitch", "Me Myself"),
                        entry("ana", "a1", "Roadmap", "Ana"), entry("me", "gone", "Old pitch", "Me Myself"),
                        entry("ben", "b1", "Budget", "Ben"), entry("ana", "a2", "Pitch review", "Ana")};
    }

    RecordingsModel model{library, settings, live, queue, queue};
    ListingTeamSync team;
};

TEST_F(HomeListsTest, theHomeListsOwnRecordingsThenOtherMembersEntries) {
    addOwn();
    EXPECT_EQ(titles(HomeLists::homeItems(model, team)),
              (std::vector<std::string>{"Idea", "Pitch", "Standup", "Roadmap@Ana", "Budget@Ben", "Pitch review@Ana"}));
    model.search = "  PITCH ";
    EXPECT_EQ(titles(HomeLists::homeItems(model, team)), (std::vector<std::string>{"Pitch", "Pitch review@Ana"}));
    model.search = "ben";
    EXPECT_EQ(titles(HomeLists::homeItems(model, team)), (std::vector<std::string>{"Budget@Ben"}))
        << "an entry matches by its member too";
    model.search = "   ";
    EXPECT_EQ(HomeLists::homeItems(model, team).size(), 6u) << "spaces only let everything through";
}

TEST_F(HomeListsTest, theKeptRecentListFollowsEveryChangeAndMakesOwnRowsOnlyAtAReading) {
    addOwn();
    const struct EnglishAgain {
        ~EnglishAgain() { useInterfaceLanguage("en"); }
    } englishAgain;
    HomeLists::RecentList recent;
    // Each step: what changed, whether the list changes, and how many own rows have been made.
    struct Step {
        const char* name;
        std::function<void()> change;
        bool changes;
        std::size_t ownRowsMade;
    };
    const Step steps[] = {
        {"the first update", [] {}, true, 3},
        {"a redraw with nothing changed", [] {}, false, 3},
        {"a search", [&] { model.search = "pitch"; }, true, 3},
        {"the same search again", [] {}, false, 3},
        {"the search cleared", [&] { model.search.clear(); }, true, 3},
        {"no longer shared with the team", [&] { model.isShared = [](const RecordingInfo&) { return false; }; }, true, 3},
        {"a teammate's entry gone", [&] { team.entries.pop_back(); }, true, 3},
        {"the records read again, unchanged", [&] { model.reload(); }, false, 6},
        {"a record renamed and read again",
         [&] {
             addRecording("2025-01-01 10.00.00", [](RecordingInfo& info) { info.title = "Standup, renamed"; });
             model.reload();
         },
         true, 9},
        {"the interface in another language",
         [] { useInterfaceLanguage("es"); },
         true, 12},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(recent.update(model, team), step.changes);
        EXPECT_EQ(recent.items(), HomeLists::homeItems(model, team));
        EXPECT_EQ(recent.ownRowsMade(), step.ownRowsMade);
    }
    EXPECT_EQ(recent.items().front().owner, "Yo");
    EXPECT_EQ(recent.items().back().owner, "Ben");
}

TEST_F(HomeListsTest, eachSpaceListsItsOwnRows) {
    addOwn();
    struct Case {
        RecordingSpace space;
        std::string search;
        std::vector<std::string> rows;
    };
    for (const Case& c : {
             Case{RecordingSpace::mine, "", {"Pitch", "Standup"}},
             Case{RecordingSpace::mine, "idea", {}},
             Case{RecordingSpace::team, "", {"Pitch", "Roadmap@Ana", "Old pitch@Me Myself", "Budget@Ben", "Pitch review@Ana"}},
             Case{RecordingSpace::team, "pitch", {"Pitch", "Old pitch@Me Myself", "Pitch review@Ana"}},
             Case{RecordingSpace::sharedWithMe, "", {"Roadmap@Ana", "Budget@Ben", "Pitch review@Ana"}},
             Case{RecordingSpace::sharedWithMe, "budget", {"Budget@Ben"}},
         }) {
        SCOPED_TRACE(static_cast<int>(c.space));
        SCOPED_TRACE(c.search);
        model.search = c.search;
        EXPECT_EQ(titles(HomeLists::spaceItems(model, team, c.space)), c.rows);
    }
    model.search.clear();
    const auto teamRows = HomeLists::spaceItems(model, team, RecordingSpace::team);
    EXPECT_TRUE(teamRows[0].mine) << "an own entry is shown from its record";
    EXPECT_TRUE(teamRows[0].shared);
    EXPECT_FALSE(teamRows[0].showsTeamChip);
    EXPECT_EQ(teamRows[2].id, OpenRecording::ofTeam("me/gone")) << "once deleted here, from its entry";
    EXPECT_TRUE(teamRows[2].showsTeamChip);
}

TEST_F(HomeListsTest, theMembersLineNamesEveryMemberOnce) {
    struct Case {
        const char* name;
        std::vector<SharedEntry> entries;
        std::string text;
    };
    for (const Case& c : {
             Case{"nothing", {}, ""},
             Case{"own only", {entry("me", "1", "A", "Me Myself"), entry("me", "2", "B", "Me Myself")}, "Me"},
             Case{"one other, twice", {entry("ana", "1", "A", "Ana"), entry("ana", "2", "B", "Ana")}, "Ana"},
             Case{"own and two others",
                  {entry("ana", "1", "A", "Ana"), entry("me", "2", "B", "Me Myself"), entry("ben", "3", "C", "Ben"),
                   entry("ana", "4", "D", "Ana")},
                  "Me, Ana and Ben"},
             Case{"two others", {entry("ben", "3", "C", "Ben"), entry("ana", "1", "A", "Ana")}, "Ben and Ana"},
         }) {
        SCOPED_TRACE(c.name);
        team.entries = c.entries;
        EXPECT_EQ(HomeLists::membersText(HomeLists::memberNames(team)), c.text);
    }
}

} // namespace
} // namespace tovrin
