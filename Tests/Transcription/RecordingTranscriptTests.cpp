#include "OrvelCore/Transcription/RecordingTranscript.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tovrin {
namespace {

using Segment = RecordingTranscript::Segment;

Segment segment(double start, double end, std::string text, std::optional<std::string> speaker = std::nullopt) {
    return Segment{start, end, std::move(text), std::move(speaker)};
}

RecordingTranscript weeklySync(std::optional<SpeakerRoster> roster) {
    return RecordingTranscript{std::nullopt,
                               {segment(0.0, 4.2, "Hello everyone.", "Me"), segment(4.6, 7.9, "Let's start.", "Me"),
                                segment(8.1, 12.0, "Thanks, I have two items.", "Speaker 2"),
                                segment(16.0, 18.5, "First, the budget.", "Speaker 2")},
                               std::move(roster)};
}

TEST(RecordingTranscript, writesTheWorkedExampleWithSpeakers) {
    const auto transcript = weeklySync(SpeakerRoster{"Me", {"Speaker 2"}, {}});
    EXPECT_EQ(transcript.markdown("Weekly sync"), "# Weekly sync\n"
                                                  "\n"
                                                  "<!-- speakers: me=Me; Speaker 2 -->\n"
                                                  "\n"
                                                  "**[0:00]** **Me:** Hello everyone. Let's start.\n"
                                                  "\n"
                                                  "**[0:08]** **Speaker 2:** Thanks, I have two items.\n"
                                                  "\n"
                                                  "**[0:16]** **Speaker 2:** First, the budget.\n"
                                                  "\n");
}

TEST(RecordingTranscript, writesTheWorkedExampleWithoutRoster) {
    EXPECT_EQ(weeklySync(std::nullopt).markdown("Weekly sync"),
              "# Weekly sync\n\n"
              "**[0:00]** Hello everyone. Let's start. Thanks, I have two items.\n\n"
              "**[0:16]** First, the budget.\n\n");
}

TEST(RecordingTranscript, saysNoSpeechWithoutSegments) {
    EXPECT_EQ(RecordingTranscript{}.markdown("Call"), "# Call\n\n_No speech was detected._\n");
    const RecordingTranscript withRoster{std::nullopt, {}, SpeakerRoster{"Me", {}, {}}};
    EXPECT_EQ(withRoster.markdown("Call"), "# Call\n\n<!-- speakers: me=Me -->\n\n_No speech was detected._\n");
}

TEST(RecordingTranscript, flattensATitleWithLineBreaksIntoTheHeading) {
    const RecordingTranscript transcript{std::nullopt, {}, SpeakerRoster{"Me", {"Speaker 2"}, {}}};
    EXPECT_EQ(transcript.markdown("Design\nreview\r\n\u2028notes"),
              "# Design review notes\n\n<!-- speakers: me=Me; Speaker 2 -->\n\n_No speech was detected._\n");
}

TEST(RecordingTranscript, showsLabelsOnlyWhenOthersOrNoRecorder) {
    // Only the recorder: a marker line, no labels, and a change of speaker does not break.
    const RecordingTranscript alone{std::nullopt,
                                    {segment(0, 1, "a", "Me"), segment(1, 2, "b", "Speaker 2")},
                                    SpeakerRoster{"Me", {}, {"Speaker 2"}}};
    EXPECT_EQ(alone.markdown("T"), "# T\n\n<!-- speakers: me=Me -->\n\n**[0:00]** a b\n\n");

    // No recorder and nobody else: an empty marker line, yet labels are shown.
    const RecordingTranscript nobody{
        std::nullopt, {segment(0, 1, "a", "Speaker 1"), segment(1, 2, "b")}, SpeakerRoster{}};
    EXPECT_EQ(nobody.markdown("T"), "# T\n\n<!-- speakers:  -->\n\n**[0:00]** **Speaker 1:** a\n\n**[0:01]** b\n\n");
}

TEST(RecordingTranscript, breaksParagraphsOnGapsOfMoreThanTwoAndAHalfSeconds) {
    struct Case {
        const char* name;
        double secondStart;
        int paragraphs;
    };
    const Case cases[] = {{"exactly 2.5 s keeps", 3.5, 1}, {"2.51 s breaks", 3.51, 2}, {"overlap keeps", 0.2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordingTranscript transcript{std::nullopt, {segment(0, 1, "a"), segment(c.secondStart, 5, "b")}};
        const std::string text = transcript.markdown("T");
        std::size_t count = 0;
        for (std::size_t at = text.find("**["); at != std::string::npos; at = text.find("**[", at + 1))
            ++count;
        EXPECT_EQ(count, static_cast<std::size_t>(c.paragraphs));
    }
}

TEST(RecordingTranscript, breaksParagraphsLongerThanSixHundredCharacters) {
    // Characters are user-perceived: "é" written as e and a combining accent counts once.
    std::string sixHundred;
    for (int index = 0; index < 300; ++index)
        sixHundred += "e\u0301";
    sixHundred += std::string(300, 'x');
    const RecordingTranscript kept{std::nullopt, {segment(0, 1, sixHundred), segment(1, 2, "next")}};
    EXPECT_NE(kept.markdown("T").find(sixHundred + " next"), std::string::npos);

    const RecordingTranscript broken{std::nullopt, {segment(0, 1, sixHundred + "y"), segment(1, 2, "next")}};
    EXPECT_NE(broken.markdown("T").find("**[0:01]** next"), std::string::npos);
}

TEST(RecordingTranscript, stampsParagraphsWithClockText) {
    struct Case {
        const char* name;
        double start;
        const char* stamp;
    };
    const Case cases[] = {{"rounds down", 59.9, "0:59"},
                          {"hours", 3600, "1:00:00"},
                          {"negative", -3, "0:00"},
                          {"not finite", std::numeric_limits<double>::quiet_NaN(), "0:00"},
                          {"capped", 400000, "99:59:59"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordingTranscript transcript{std::nullopt, {segment(c.start, c.start + 1, "a")}};
        EXPECT_EQ(transcript.markdown("T"), std::string("# T\n\n**[") + c.stamp + "]** a\n\n");
    }
}

TEST(RecordingTranscript, keepsEmptyTextsAsEmptyPieces) {
    const RecordingTranscript transcript{std::nullopt, {segment(0, 1, "a"), segment(1, 2, ""), segment(2, 3, "b")}};
    EXPECT_EQ(transcript.markdown("T"), "# T\n\n**[0:00]** a  b\n\n");
}

TEST(RecordingTranscript, startsANewUnlabelledParagraphForASegmentWithoutSpeaker) {
    const RecordingTranscript transcript{
        std::nullopt, {segment(0, 1, "a", "Speaker 2"), segment(1, 2, "b")}, SpeakerRoster{"Me", {"Speaker 2"}, {}}};
    EXPECT_EQ(transcript.markdown("T"),
              "# T\n\n<!-- speakers: me=Me; Speaker 2 -->\n\n**[0:00]** **Speaker 2:** a\n\n**[0:01]** b\n\n");
}

TEST(RecordingTranscript, joinsPlainTextWithSingleSpaces) {
    EXPECT_EQ(
        (RecordingTranscript{std::nullopt, {segment(0, 1, "a"), segment(1, 2, "b"), segment(2, 3, "c")}}.plainText()),
        "a b c");
    EXPECT_EQ(RecordingTranscript{}.plainText(), "");
}

TEST(SpeakerRoster, writesTheMarkerLineWithoutAsides) {
    EXPECT_EQ((SpeakerRoster{"Me", {"Speaker 2", "Speaker 3"}, {"Speaker 4"}}.markerLine()),
              "<!-- speakers: me=Me; Speaker 2; Speaker 3 -->");
    EXPECT_EQ((SpeakerRoster{std::nullopt, {"Ana Ruiz"}, {}}.markerLine()), "<!-- speakers: Ana Ruiz -->");
}

TEST(SpeakerRoster, appliesTheOneVoiceRule) {
    const SpeakerRoster meAndTwo{"Me", {"Speaker 2"}, {}};
    struct Case {
        const char* name;
        std::map<std::string, double> shares;
        bool call;
        SpeakerRoster roster;
        SpeakerRoster expected;
    };
    const Case cases[] = {
        {"dominant recorder", {{"Me", 0.9}, {"Speaker 2", 0.1}}, false, meAndTwo, {"Me", {}, {"Speaker 2"}}},
        {"exactly 85 %", {{"Me", 17.0 / 20.0}, {"Speaker 2", 3.0 / 20.0}}, false, meAndTwo, {"Me", {}, {"Speaker 2"}}},
        {"84 %", {{"Me", 0.84}, {"Speaker 2", 0.16}}, false, meAndTwo, meAndTwo},
        {"call", {{"Me", 0.99}, {"Speaker 2", 0.01}}, true, meAndTwo, meAndTwo},
        {"another voice dominates", {{"Me", 0.1}, {"Speaker 2", 0.9}}, false, meAndTwo, meAndTwo},
        {"no recorder",
         {{"Speaker 1", 0.9}, {"Speaker 2", 0.1}},
         false,
         {std::nullopt, {"Speaker 1", "Speaker 2"}, {}},
         {"Speaker 1", {}, {"Speaker 2"}}},
        {"no shares", {}, false, meAndTwo, meAndTwo},
        {"unlisted labels keep a candidate below the mark",
         {{"Me", 0.8}, {"Speaker 2", 0.05}, {"Someone", 0.15}},
         false,
         meAndTwo,
         meAndTwo},
        {"nobody else", {{"Me", 1.0}}, false, {"Me", {}, {}}, {"Me", {}, {}}},
        {"a repeated recorder label is no aside",
         {{"Me", 0.9}, {"Speaker 2", 0.1}},
         false,
         {"Me", {"Me", "Speaker 2"}, {}},
         {"Me", {}, {"Speaker 2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SpeakerRoster::build(c.shares, c.call, c.roster), c.expected);
    }
}

} // namespace
} // namespace tovrin
