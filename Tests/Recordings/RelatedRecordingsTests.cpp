#include <gtest/gtest.h>

#include "OrvelCore/Recordings/RelatedRecordings.hpp"

namespace tovrin {
namespace {

using namespace RelatedRecordings;
using namespace std::chrono_literals;

const Date day = Date(std::chrono::seconds(1'750'000'000));

Candidate candidate(std::string id, Kind kind = Kind::screen, std::vector<std::string> people = {},
                    std::string title = "Untitled", Date date = day) {
    Candidate c;
    c.id = OpenRecording::mine(std::move(id));
    c.kind = kind;
    c.people = std::move(people);
    c.title = std::move(title);
    c.date = date;
    c.duration = 60;
    c.mine = true;
    return c;
}

std::vector<std::string> ids(const std::vector<Match>& matches) {
    std::vector<std::string> all;
    for (const auto& m : matches)
        all.push_back(m.candidate.id.id);
    return all;
}

TEST(RelatedRecordingsNames, normalisedNamesFirstWordsAndTheSamePerson) {
    EXPECT_EQ(normalizedName("  Alpha   Béta "), "alpha beta");
    EXPECT_EQ(normalizedName("Alpha\nBeta"), "alpha\nbeta");
    EXPECT_EQ(firstWord("  alpha beta"), "alpha");
    EXPECT_EQ(firstWord("   "), "   ");
    struct Case {
        std::string x, y;
        bool same;
    };
    for (const auto& c : std::vector<Case>{{"Alpha", "Alpha Béta", true},
                                           {"alpha beta", "ALPHA BETA", true},
                                           {"Alpha Béta", "Alpha Gamma", false},
                                           {"Alpha Béta", "alpha", true},
                                           {"Speaker 2", "speaker 2", false},
                                           {"HABLANTE 10", "hablante 10", false},
                                           {"Persona 3", "Persona", false},
                                           {"", "", false},
                                           {"  ", "Alpha", false},
                                           {"Álvaro", "alvaro", true}}) {
        EXPECT_EQ(samePerson(c.x, c.y), c.same) << c.x << " / " << c.y;
        EXPECT_EQ(samePerson(c.y, c.x), c.same) << "symmetric: " << c.x << " / " << c.y;
    }
}

TEST(RelatedRecordingsNames, seriesKeys) {
    struct Case {
        std::string title;
        std::optional<std::string> key;
    };
    for (const auto& c : std::vector<Case>{{"Weekly sync #12", "weekly sync"},
                                           {"weekly sync 13", "weekly sync"},
                                           {"Voice note 3", std::nullopt},
                                           {"Grabación de audio", std::nullopt},
                                           {"Standup 3/4", std::nullopt},
                                           {"1:1 Alpha y Delta", "alpha delta"},
                                           {"Revisión del diseño", "revision del diseno"},
                                           {"", std::nullopt}}) {
        EXPECT_EQ(seriesKey(c.title), c.key) << c.title;
    }
}

TEST(RelatedRecordingsScores, eachSharedReasonAddsItsWeightUpToThirteen) {
    Candidate target = candidate("t", Kind::meeting, {"Alpha", "Delta", "Omega"}, "Weekly sync 12");
    target.app = "us.zoom.xos";
    Candidate all = candidate("c", Kind::meeting, {"alpha", "Delta Sigma", "omega"}, "Weekly sync 13");
    all.app = "us.zoom.xos";
    Candidate appOnly = candidate("app", Kind::audio, {}, "Other");
    appOnly.app = "us.zoom.xos";
    Candidate appAndKind = appOnly;
    appAndKind.id = OpenRecording::mine("app-kind");
    appAndKind.kind = Kind::meeting;
    Candidate onePerson = candidate("one", Kind::audio, {"Speaker 1", "Delta"}, "Other");
    Candidate nothing = candidate("none", Kind::voiceNote, {}, "Other");
    const auto key = seriesKey(target.title);
    struct Case {
        Candidate c;
        std::optional<int> score;
        std::vector<std::string> people;
    };
    for (const auto& c : std::vector<Case>{{all, 13, {"alpha", "Delta Sigma", "omega"}},
                                           {appOnly, 2, {}},
                                           {appAndKind, 3, {}},
                                           {onePerson, 3, {"Delta"}},
                                           {nothing, std::nullopt, {}},
                                           {target, std::nullopt, {}}}) {
        const auto m = match(c.c, target, key);
        EXPECT_EQ(m ? std::optional<int>(m->score) : std::nullopt, c.score) << c.c.id.id;
        if (m) {
            EXPECT_EQ(m->people, c.people) << c.c.id.id;
        }
    }
}

TEST(RelatedRecordingsSections, thePersonGroupWinsAndSpeakerPlaceholdersCountForNobody) {
    const auto target = candidate("t", Kind::meeting, {"Speaker 1", "Alpha"});
    const std::vector<Candidate> all{target, candidate("s1", Kind::meeting, {"speaker 1"}),
                                     candidate("ao", Kind::meeting, {"Alpha Omega"})};
    const auto result = section(target, all, 5);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, Criterion::person("Alpha"));
    EXPECT_EQ(result->first.title(), "More with Alpha");
    EXPECT_EQ(ids(result->second), std::vector<std::string>{"ao"});
}

TEST(RelatedRecordingsSections, theFirstOfEquallyFrequentPeopleWinsAndTheNewestAreKept) {
    const auto target = candidate("t", Kind::meeting, {"Delta", "Alpha"});
    std::vector<Candidate> all{target};
    for (int i = 0; i < 7; ++i) {
        auto c = candidate("p" + std::to_string(i), Kind::screen, {i % 2 ? "Alpha" : "Delta"}, "X",
                           day - std::chrono::hours(i));
        if (i == 6) c.kind = Kind::meeting; // the best score, but the oldest
        all.push_back(c);
    }
    all.push_back(candidate("a7", Kind::screen, {"Alpha"}, "X", day - 7h));
    // Delta: p0 p2 p4 p6 (4); Alpha: p1 p3 p5 a7 (4): Delta is listed first.
    const auto result = section(target, all, 3);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, Criterion::person("Delta"));
    EXPECT_EQ(ids(result->second), (std::vector<std::string>{"p0", "p2", "p4"}));
}

TEST(RelatedRecordingsSections, withoutPeopleTheSeriesThenTheAppThenTheKindDecide) {
    auto target = candidate("t", Kind::screen, {}, "Weekly sync 12");
    target.app = "org.mozilla.firefox";
    target.source = "Firefox";
    auto sameApp = candidate("app", Kind::audio, {}, "Other", day - 1h);
    sameApp.app = "org.mozilla.firefox";
    const auto sameSeries = candidate("series", Kind::audio, {}, "weekly sync 13", day - 2h);
    const auto sameKind = candidate("kind", Kind::screen, {}, "Something", day - 3h);
    const auto unrelated = candidate("other", Kind::voiceNote, {}, "Else");

    auto result = section(target, {sameApp, sameSeries, sameKind, unrelated}, 5);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, Criterion::series());
    EXPECT_EQ(result->first.title(), "More from this series");
    EXPECT_EQ(ids(result->second), std::vector<std::string>{"series"});

    result = section(target, {sameApp, sameKind, unrelated}, 5);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, Criterion::app("Firefox"));
    EXPECT_EQ(result->first.title(), "More from Firefox");
    EXPECT_EQ(ids(result->second), std::vector<std::string>{"app"});

    target.source.reset(); // an app without a source name skips the app step
    result = section(target, {sameApp, sameKind, unrelated}, 5);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, Criterion::ofKind(Kind::screen));
    EXPECT_EQ(result->first.title(), "More screen recordings");
    EXPECT_EQ(ids(result->second), std::vector<std::string>{"kind"});

    EXPECT_EQ(section(target, {target, unrelated}, 5), std::nullopt);
}

TEST(RelatedRecordingsTexts, titlesOfEveryKindAndPeopleLabels) {
    EXPECT_EQ(Criterion::ofKind(Kind::meeting).title(), "More meetings");
    EXPECT_EQ(Criterion::ofKind(Kind::audio).title(), "More audio recordings");
    EXPECT_EQ(Criterion::ofKind(Kind::voiceNote).title(), "More voice notes");
    struct Case {
        std::vector<std::string> names;
        std::string label;
    };
    for (const auto& c : std::vector<Case>{{{}, ""},
                                           {{"Alpha"}, "Alpha"},
                                           {{"Alpha", "Delta"}, "Alpha, Delta"},
                                           {{"Alpha", "Delta", "Omega"}, "Alpha, Delta & 1 others"},
                                           {{"Alpha", "Delta", "Omega", "Sigma"}, "Alpha, Delta & 2 others"}}) {
        EXPECT_EQ(peopleLabel(c.names), c.label);
    }
}

TEST(RelatedRecordingsCandidates, kindsOfOwnRecordingsAndTeamEntries) {
    struct Case {
        std::string what;
        std::function<void(RecordingInfo&)> edit;
        std::vector<std::string> speakers;
        Kind kind;
    };
    const std::vector<Case> own{
        {"voice note with speakers",
         [](RecordingInfo& r) { r.kind = RecordingInfo::Kind::voiceNote; },
         {"Ana"},
         Kind::voiceNote},
        {"meeting app", [](RecordingInfo& r) { r.meeting = "Zoom"; }, {}, Kind::meeting},
        {"call app", [](RecordingInfo& r) { r.sourceBundleID = "com.microsoft.teams2"; }, {}, Kind::meeting},
        {"speakers", [](RecordingInfo&) {}, {"Ana"}, Kind::meeting},
        {"audio", [](RecordingInfo& r) { r.kind = RecordingInfo::Kind::audio; }, {}, Kind::audio},
        {"screen", [](RecordingInfo& r) { r.sourceBundleID = "org.mozilla.firefox"; }, {}, Kind::screen},
    };
    for (const auto& c : own) {
        RecordingInfo info;
        info.id = "r";
        c.edit(info);
        const auto made = Candidate::ofRecording(info, c.speakers);
        EXPECT_EQ(made.kind, c.kind) << c.what;
        EXPECT_EQ(made.owner, "Me");
        EXPECT_EQ(made.id, OpenRecording::mine("r"));
    }
    SharedEntry entry;
    entry.memberSlug = "ana";
    entry.recordingID = "x";
    entry.member = "Ana Ruiz";
    auto made = Candidate::ofEntry(entry);
    EXPECT_EQ(made.kind, Kind::screen);
    EXPECT_EQ(made.id, OpenRecording::ofTeam("ana/x"));
    EXPECT_EQ(made.people, std::vector<std::string>{"Ana Ruiz"});
    EXPECT_FALSE(made.mine);
    entry.kind = RecordingInfo::Kind::audio;
    EXPECT_EQ(Candidate::ofEntry(entry).kind, Kind::audio);
    entry.sourceBundleID = "us.zoom.xos";
    EXPECT_EQ(Candidate::ofEntry(entry).kind, Kind::meeting);
}

} // namespace
} // namespace tovrin
