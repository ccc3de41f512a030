#include "OrvelCore/Recordings/RecordingDetailView/DetailFacts.hpp"

#include <cmath>

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/RecordingDetail.hpp"
#include "Recordings/RecordingsFixture.hpp"

namespace tovrin {
namespace {

TEST(DetailFactsTest, lengthsRoundToSecondsOrMinutes) {
    const struct {
        double seconds;
        std::string text;
    } cases[] = {{0, "0 s"}, {0.5, "1 s"}, {59.4, "59 s"}, {59.6, "60 s"}, {60, "1 min"}, {89, "1 min"},
                 {90, "2 min"}, {3600, "60 min"}, {-3, "0 s"},
                 // What a damaged or hostile recording.json may hold.
                 {std::nan(""), "0 s"}, {INFINITY, "0 s"}, {-INFINITY, "0 s"}, {-1, "0 s"},
                 {359998.6, "6000 min"}, {359999, "99:59:59"}, {1e300, "99:59:59"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(lengthText(c.seconds), c.text);
    }
}

class DetailFactsRecordings : public RecordingsFixture {
protected:
    RecordingsModel model{library, settings, live, queue, queue};
    ListingTeamSync team;
};

TEST_F(DetailFactsRecordings, ownAndTeamRecordingsNameTheirSourceAndPeople) {
    addRecording("audio", [](RecordingInfo& info) { info.kind = RecordingInfo::Kind::audio; });
    addRecording("zoom", [](RecordingInfo& info) {
        info.source = "Zoom";
        info.shared = true;
    });
    model.reload();
    model.team = &team;
    auto shared = entry("ana", "r1", "Design", "Ana Lima");
    shared.source = "Figma";
    team.entries.push_back(shared);

    const auto audio = DetailFacts::of(RecordingDetail(model, OpenRecording::mine("audio")), base, "Sam Roe");
    EXPECT_EQ(audio.sourceText(), "Microphone");
    EXPECT_EQ(audio.author, "Sam Roe") << "the computer's user while the team settings name nobody";
    EXPECT_EQ(audio.ownerLabel, "Me");
    EXPECT_FALSE(audio.shared);

    Settings edited = settings.current();
    edited.team.memberName = "Samantha";
    settings.save(edited);
    const auto zoom = DetailFacts::of(RecordingDetail(model, OpenRecording::mine("zoom")), base, "Sam Roe");
    EXPECT_EQ(zoom.sourceText(), "Zoom");
    EXPECT_EQ(zoom.author, "Samantha");
    EXPECT_TRUE(zoom.shared);

    const auto teamFacts = DetailFacts::of(RecordingDetail(model, OpenRecording::ofTeam("ana/r1")), base, "Sam Roe");
    EXPECT_EQ(teamFacts.sourceText(), "Figma");
    EXPECT_EQ(teamFacts.author, "Ana Lima");
    EXPECT_EQ(teamFacts.ownerLabel, "Ana Lima");
    EXPECT_TRUE(teamFacts.shared) << "a team recording is always the team's";
    EXPECT_EQ(teamFacts.duration, 120);

    const auto screen = DetailFacts::of(RecordingDetail(model, OpenRecording::mine("gone")), base, "Sam Roe");
    EXPECT_EQ(screen.sourceText(), "Full screen");
    EXPECT_EQ(screen.metaLine().substr(screen.metaLine().size() - 3), "0 s");
}

TEST_F(DetailFactsRecordings, anAbsurdLengthReadsAsTheListsShowItUntilTheMediaSaysItsOwn) {
    addRecording("huge", [](RecordingInfo& info) { info.duration = 1e300; });
    model.reload();
    model.team = &team;
    Json teammate = entry("ana", "r1", "Design", "Ana Lima").toJson();
    teammate["duration"] = 1e300;
    team.entries.push_back(SharedEntry::fromJson(teammate));

    for (const OpenRecording& opened : {OpenRecording::mine("huge"), OpenRecording::ofTeam("ana/r1")}) {
        SCOPED_TRACE(opened.id);
        RecordingDetail detail(model, opened);
        const auto read = DetailFacts::of(detail, base, "Sam Roe");
        EXPECT_EQ(read.duration, 359999) << "held when read";
        EXPECT_EQ(read.metaLine().substr(read.metaLine().size() - 8), "99:59:59");

        EXPECT_TRUE(detail.setMediaLength(754.2));
        EXPECT_FALSE(detail.setMediaLength(754.2)) << "the same length is not news";
        const auto measured = DetailFacts::of(detail, base, "Sam Roe");
        EXPECT_EQ(measured.duration, 754.2);
        EXPECT_EQ(measured.metaLine().substr(measured.metaLine().size() - 6), "13 min");
    }
}

} // namespace
} // namespace tovrin
