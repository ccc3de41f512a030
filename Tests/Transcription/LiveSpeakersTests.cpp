#include "OrvelCore/Transcription/LiveSpeakers.hpp"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using Who = LiveSpeakers::Who;
using Segment = RecordingTranscript::Segment;

Segment segment(double start, double end, std::string text) {
    return {start, end, std::move(text), std::nullopt};
}

FrameReading reading(double time, std::string speaking) {
    FrameReading result{time, {{"Ann Lee", false}, {"Bo Park", false}}};
    if (!speaking.empty()) result.labels.push_back({speaking, true});
    return result;
}

TEST(LiveSpeakers, segments_merge_into_turns) {
    struct Case {
        const char* name;
        std::vector<Segment> segments;
        std::vector<Who> who;
        std::vector<std::string> texts;
    };
    const std::string long470(470, 'a');
    const Case cases[] = {
        {"3.9 s apart", {segment(0, 1, "a"), segment(4.9, 5, "b")}, {Who::me(), Who::me()}, {"a b"}},
        {"4.1 s apart", {segment(0, 1, "a"), segment(5.1, 6, "b")}, {Who::me(), Who::me()}, {"a", "b"}},
        {"overlapping", {segment(0, 3, "a"), segment(2, 4, "b")}, {Who::me(), Who::me()}, {"a b"}},
        {"other speaker", {segment(0, 1, "a"), segment(1, 2, "b")}, {Who::me(), Who::other()}, {"a", "b"}},
        {"named others differ",
         {segment(0, 1, "a"), segment(1, 2, "b")},
         {Who::other("Ann"), Who::other("Bo")},
         {"a", "b"}},
        {"470 + 10 does not fit",
         {segment(0, 1, long470), segment(1, 2, std::string(10, 'b'))},
         {Who::me(), Who::me()},
         {long470, std::string(10, 'b')}},
        {"470 + 9 fits",
         {segment(0, 1, long470), segment(1, 2, std::string(9, 'b'))},
         {Who::me(), Who::me()},
         {long470 + " " + std::string(9, 'b')}},
        {"blank segment in between",
         {segment(0, 1, "a"), segment(1, 2, "  \n"), segment(2, 3, "c")},
         {Who::me(), Who::other(), Who::me()},
         {"a c"}},
        {"unknown close by joins", {segment(0, 1, "a"), segment(3, 4, "b")}, {Who::me(), Who::unknown()}, {"a b"}},
        {"unknown far away starts its own", {segment(0, 1, "a"), segment(7, 8, "b")}, {Who::me()}, {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> texts;
        for (const auto& turn : LiveSpeakers::turns(c.segments, c.who, 480, 4.0))
            texts.push_back(turn.text);
        EXPECT_EQ(texts, c.texts);
    }
    const auto turns = LiveSpeakers::turns({segment(0, 1, "a"), segment(7, 8, "b")}, {Who::me()}, 480, 4.0);
    EXPECT_EQ(turns[1], (LiveTurn{Who::unknown(), 7, 8, "b"}));
}

TEST(LiveSpeakers, the_screen_name_needs_a_clear_majority) {
    using Readings = std::vector<FrameReading>;
    EXPECT_EQ(
        LiveSpeakers::screenName(
            Readings{reading(1, "Cy Moss"), reading(2, "Cy Moss"), reading(3, "Cy Moss"), reading(4, "Dee Ray")}, 1, 4),
        "Cy Moss");
    EXPECT_EQ(LiveSpeakers::screenName(Readings{reading(1, "Cy Moss")}, 1, 4), std::nullopt);
    EXPECT_EQ(
        LiveSpeakers::screenName(
            Readings{reading(1, "Cy Moss"), reading(2, "Cy Moss"), reading(3, "Dee Ray"), reading(4, "Dee Ray")}, 1, 4),
        std::nullopt);
    EXPECT_EQ(LiveSpeakers::screenName(Readings{reading(0.4, "Cy Moss"), reading(5.6, "Cy Moss")}, 1, 5), std::nullopt)
        << "readings outside half a second around the range do not count";
    EXPECT_EQ(LiveSpeakers::screenName(Readings{reading(0.5, "cy moss"), reading(1, "cy moss")}, 1, 5), std::nullopt)
        << "a tile text that is not a name";
}

TEST(LiveSpeakers, the_speaker_comes_from_the_channels_then_the_screen) {
    const std::vector<FrameReading> readings{reading(1, "Ann Lee"), reading(2, "Ann Lee"), reading(3, "Ann Lee")};
    const std::vector<std::string> user{"Ann Lee"};
    const std::vector<float> loud(40, -20.0f);
    const std::vector<float> quiet(40, -120.0f);
    EXPECT_EQ(LiveSpeakers::speaker(quiet, {}, readings, user, 1, 3), Who::me())
        << "in one room the user's own tile speaks for the user";
    EXPECT_EQ(LiveSpeakers::speaker(quiet, {}, readings, {"Zed Quill"}, 1, 3), Who::other("Ann Lee"));
    EXPECT_EQ(LiveSpeakers::speaker(quiet, {}, {}, user, 1, 3), Who::unknown());
    EXPECT_EQ(LiveSpeakers::speaker(quiet, loud, readings, user, 1, 3), Who::other())
        << "the others' channel wins, but the tile is the user's own";
    EXPECT_EQ(LiveSpeakers::speaker(quiet, loud, readings, {"Zed Quill"}, 1, 3), Who::other("Ann Lee"));
    EXPECT_EQ(LiveSpeakers::speaker(loud, quiet, readings, user, 1, 3), Who::me());
    std::vector<float> heardOnce = quiet;
    heardOnce[39] = -10.0f;
    EXPECT_EQ(LiveSpeakers::speaker(quiet, heardOnce, readings, user, 1, 3), Who::unknown()) << "no bin counted";
}

TEST(LiveSpeakers, transcripts_take_labels_and_a_roster) {
    const std::vector<Segment> segments{segment(0, 1, "a"), segment(1, 2, "b"), segment(2, 3, "c"), segment(3, 4, "d")};
    const auto labelled = LiveSpeakers::transcript(segments, {Who::unknown(), Who::me(), Who::other(), Who::unknown()},
                                                   "Ann Lee", "Others");
    std::vector<std::optional<std::string>> speakers;
    for (const auto& item : labelled.segments)
        speakers.push_back(item.speaker);
    EXPECT_EQ(speakers, (std::vector<std::optional<std::string>>{std::nullopt, "Ann Lee", "Others", "Others"}));
    EXPECT_EQ(labelled.roster, (SpeakerRoster{"Ann Lee", {"Others"}, {}}));
    EXPECT_EQ(labelled.language, std::nullopt);

    const auto unknown = LiveSpeakers::transcript(segments, std::vector<Who>(4, Who::unknown()), "Ann Lee", "Others");
    EXPECT_EQ(unknown.roster, std::nullopt);
    EXPECT_EQ(unknown.segments, segments);

    const auto withoutOwnLabel = LiveSpeakers::transcript(
        segments, {Who::me(), Who::other("Bo Park"), Who::me(), Who::unknown()}, std::nullopt, "Others");
    EXPECT_EQ(withoutOwnLabel.segments[0].speaker, std::nullopt);
    EXPECT_EQ(withoutOwnLabel.segments[2].speaker, std::nullopt);
    EXPECT_EQ(withoutOwnLabel.segments[3].speaker, "Bo Park") << "an absent label does not change the last one";
    EXPECT_EQ(withoutOwnLabel.roster, (SpeakerRoster{std::nullopt, {"Bo Park"}, {}}));

    EXPECT_EQ(LiveSpeakers::transcript(segments, {Who::me()}, "Ann Lee", "Others").roster, std::nullopt)
        << "lists of different lengths";
}

TEST(LiveSpeakers, the_live_notes_prompt_appends_its_paragraph) {
    const std::string prompt = liveNotesPrompt("Write notes.");
    EXPECT_EQ(prompt.rfind("Write notes.\n\nThis time stdin has two parts. After \"NOTES SO FAR\" come notes", 0), 0u);
    EXPECT_NE(prompt.find("after \"TRANSCRIPT FROM\" comes the transcript"), std::string::npos);
    EXPECT_EQ(prompt.substr(prompt.size() - 31), "propagating an unverified name.");
}

} // namespace
} // namespace tovrin
