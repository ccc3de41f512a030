#include <gtest/gtest.h>

#include "OrvelCore/Recordings/RelatedRecordingsSearch.hpp"
#include "Recordings/RecordingsFixture.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;
namespace Search = RelatedRecordingsSearch;

class RelatedSearchTest : public RecordingsFixture {
protected:
    std::filesystem::path transcript(const std::string& id, const std::string& bytes) {
        writeFile(id, "transcript.md", bytes);
        return library.root / id / "transcript.md";
    }
};

TEST_F(RelatedSearchTest, speakersComeFromTheFirst4096BytesWithInvalidUTF8Replaced) {
    const std::string marker = "<!-- speakers: me=Me; Ana; Ben -->\n";
    const auto files = std::vector<std::pair<std::string, std::optional<std::filesystem::path>>>{
        {"plain", transcript("plain", "# T\n" + marker + "**[00:00]** **Ana:** hi\n")},
        {"invalid", transcript("invalid", "<!-- speakers: me=Me; Jos\xe9; Ana -->\n")},
        {"onlyMe", transcript("onlyMe", "<!-- speakers: me=Ana -->\n")},
        {"none", transcript("none", "# No marker\n")},
        {"late", transcript("late", "#" + std::string(4100, ' ') + "\n" + marker)},
        {"cut", transcript("cut", std::string(4090, '\n') + marker)},
        {"missing", library.root / "missing" / "transcript.md"},
        {"notDone", std::nullopt},
    };
    const auto speakers = Search::readSpeakers(files);
    const Search::SpeakerMap expected{
        {"plain", {"Ana", "Ben"}},
        {"invalid", {"Jos\xEF\xBF\xBD", "Ana"}},
        {"onlyMe", {}},
    };
    EXPECT_EQ(speakers, expected);
}

TEST_F(RelatedSearchTest, candidatesLeaveOutRecordingsBeingWrittenAndTheUsersOwnSharedEntries) {
    RecordingInfo done;
    done.id = "done";
    done.duration = 10;
    RecordingInfo writing = done;
    writing.id = "writing";
    writing.duration = 0;
    const auto all = Search::candidates({done, writing}, {{"done", {"Ana"}}},
                                        {entry("me", "mine", "Mine", "Me"), entry("ana", "x", "Hers", "Ana")},
                                        [](const SharedEntry& shared) { return shared.memberSlug == "me"; });
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, OpenRecording::mine("done"));
    EXPECT_EQ(all[0].people, std::vector<std::string>{"Ana"});
    EXPECT_EQ(all[1].id, OpenRecording::ofTeam("ana/x"));
    EXPECT_EQ(Search::section(OpenRecording::mine("writing"), all), std::nullopt) << "not a candidate: nothing";
    EXPECT_EQ(Search::section(OpenRecording::ofTeam("me/mine"), all), std::nullopt);
    const auto group = Search::section(OpenRecording::ofTeam("ana/x"), all);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->first.title(), "More with Ana");
}

// A member who renamed herself still knows her shared recording, under the name it went out
// with, as her own: it takes part once, as her recording, not as a teammate's row.
TEST_F(RelatedSearchTest, aRenamedMembersSharedRecordingIsNoTeammatesRow) {
    addRecording("pricing", [](RecordingInfo& r) { r.title = "Pricing chat"; });
    addRecording("pricing-2", [&](RecordingInfo& r) {
        r.title = "Pricing chat";
        r.createdAt = base - 24h;
    });
    ListingTeamSync team;
    team.slug = "cara-lopez";
    team.ownEntries = {"cara-diaz/pricing"};
    team.setEntries({entry("cara-diaz", "pricing", "Pricing chat", "Cara Diaz")});
    RecordingsModel model(library, settings, live, queue, queue);
    model.reload();
    Search::Search search(model, team, OpenRecording::mine("pricing-2"), queue);
    search.refreshIfNeeded();
    queue.runUntil([&] { return !search.searching(); });
    ASSERT_TRUE(search.result());
    EXPECT_EQ(search.result()->first.title(), "More from this series");
    std::vector<OpenRecording> rows;
    for (const auto& match : search.result()->second)
        rows.push_back(match.candidate.id);
    EXPECT_EQ(rows, std::vector<OpenRecording>{OpenRecording::mine("pricing")});
}

TEST_F(RelatedSearchTest, lengthsAndDetails) {
    for (const auto& [seconds, text] : std::vector<std::pair<double, std::string>>{
             {45, "45 s"}, {59.6, "60 s"}, {60, "1 min"}, {89, "1 min"}, {90, "2 min"}, {150, "3 min"}}) {
        EXPECT_EQ(Search::lengthText(seconds), text) << seconds;
    }
    RelatedRecordings::Candidate team;
    team.owner = "Ana";
    team.duration = 45;
    EXPECT_EQ(Search::rowDetail(team), "Ana · Full screen · 45 s");
    team.source = "Firefox";
    EXPECT_EQ(Search::rowDetail(team), "Ana · Firefox · 45 s");
    team.kind = RelatedRecordings::Kind::voiceNote;
    EXPECT_EQ(Search::rowDetail(team), "Ana · Voice note · 45 s");
    RelatedRecordings::Candidate audio;
    audio.owner = "Me";
    audio.audio = true;
    audio.duration = 150;
    EXPECT_EQ(Search::rowDetail(audio), "Me · Audio only · 3 min");
}

TEST_F(RelatedSearchTest, theKeyChangesWithWhatTheSearchReads) {
    RecordingInfo r;
    r.id = "r";
    r.duration = 10;
    const auto opened = OpenRecording::mine("r");
    const auto key = Search::refreshKey(opened, {r}, {});
    EXPECT_EQ(Search::refreshKey(opened, {r}, {}), key);
    auto finished = r;
    finished.transcript = RecordingInfo::Stage::done;
    auto retitled = r;
    retitled.title = "New";
    EXPECT_NE(Search::refreshKey(opened, {finished}, {}), key);
    EXPECT_NE(Search::refreshKey(opened, {retitled}, {}), key);
    EXPECT_NE(Search::refreshKey(opened, {r}, {entry("ana", "x", "T", "Ana")}), key);
    EXPECT_NE(Search::refreshKey(OpenRecording::ofTeam("r"), {r}, {}), key);
}

TEST_F(RelatedSearchTest, aSearchRunsAgainWhenItsInputsChangeAndAStaleOneStoresNothing) {
    addRecording("target", [](RecordingInfo& r) { r.transcript = RecordingInfo::Stage::done; });
    writeFile("target", "transcript.md", "<!-- speakers: me=Me; Ana -->\n");
    addRecording("other", [&](RecordingInfo& r) {
        r.createdAt = base - 1h;
        r.meeting = "Zoom";
    });
    ListingTeamSync team;
    RecordingsModel model(library, settings, live, queue, queue);
    model.reload();
    Search::Search search(model, team, OpenRecording::mine("target"), queue);
    int published = 0;
    Connection counting = search.changed.connect([&] { ++published; });
    search.refreshIfNeeded();
    queue.runUntil([&] { return !search.searching(); });
    ASSERT_TRUE(search.result());
    EXPECT_EQ(search.result()->first, RelatedRecordings::Criterion::ofKind(RelatedRecordings::Kind::meeting))
        << "the other recording has no people yet";
    EXPECT_EQ(published, 1);

    search.refreshIfNeeded(); // nothing changed: no new search
    EXPECT_FALSE(search.searching());

    // A teammate's entry by Ana arrives while a search for a retitled recording still runs:
    // only the search of the newest inputs stores its answer.
    auto record = *library.load("other");
    record.title = "Renamed";
    library.save(record);
    model.reload(); // starts a search
    team.setEntries({entry("ana", "x", "Roadmap", "Ana")});
    queue.runUntil([&] { return !search.searching(); });
    queue.runPending();
    ASSERT_TRUE(search.result());
    EXPECT_EQ(search.result()->first, RelatedRecordings::Criterion::person("Ana"));
    EXPECT_EQ(published, 2) << "the superseded search published nothing";
}

} // namespace
} // namespace tovrin
