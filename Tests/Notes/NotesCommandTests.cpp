#include "OrvelCore/Commands/NotesCommand.hpp"
#include "OrvelCore/Processing/MeetingApp.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "Notes/NotesEngineFixture.hpp"
#include "OrvelCore/Commands/LiveNotesBench.hpp"
#include "OrvelCore/Commands/SpeakersCommand.hpp"
#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Processing/SpeakerLabels.hpp"
#include "Support/FakeTextRecognizer.hpp"
#include "Support/FakeVideoFrameSource.hpp"

namespace tovrin {
namespace {

const std::string transcriptText = "# Weekly sync\n\n<!-- speakers: me=Me; Ana -->\n"
                                   "**[0:00]** **Me:** We agreed to ship the release on Friday.\n\n"
                                   "**[0:12]** **Ana:** I will send the deck tomorrow.\n";

class NotesCommandRun : public NotesEngineFixture {
protected:
    NotesCommandRun() {
        std::filesystem::create_directories(recording);
        std::ofstream(recording / "transcript.md") << transcriptText;
        box.header = "RECORDED BY: Ana\n\n";
        recognizer.reading = [](const GreyImage&) {
            return std::vector<TextRecognizer::Observation>{
                {"Roadmap for the third quarter", 0.95f, {0.1, 0.3, 0.5, 0.05}}};
        };
    }

    void writeRecord(const std::string& json) { std::ofstream(recording / "recording.json") << json; }

    Result<std::string> run(NotesCommand::Options options) {
        if (options.transcript.empty()) options.transcript = (recording / "transcript.md").string();
        std::optional<Result<std::string>> outcome;
        NotesCommand::run({services, readers, readings, replies.pass()}, std::move(options), box, {},
                          [&](Result<std::string> result) { outcome = std::move(result); });
        queue.runUntil([&] { return outcome.has_value(); });
        return std::move(*outcome);
    }

    std::string text(NotesCommand::Options options) { return run(std::move(options)).value(); }

    std::filesystem::path recording = folder / "recording";
    NotesCommand::RecordingSettingsBox box;
    ReplyGate replies;
    VideoVisualContext::Readers readers{std::make_shared<FakeVideoFrameSource>(),
                                        std::make_shared<FakeTextRecognizer>()};
    FakeVideoFrameSource& video = static_cast<FakeVideoFrameSource&>(*readers.video);
    FakeTextRecognizer& recognizer = static_cast<FakeTextRecognizer&>(*readers.text);
    VisualContextReadings readings;
};

TEST_F(NotesCommandRun, printsOnlyTheInstructionsAndTheFinalPassBlock) {
    writeRecord(R"({"id":"r","kind":"screen","videoFile":"screen.mp4","title":"Sync","partial":true})");
    const std::string prompt = text({.promptOnly = true});
    EXPECT_TRUE(prompt.starts_with("Write useful working notes for someone who missed this recording"));
    EXPECT_TRUE(prompt.ends_with(SummaryEngine::finalPassBlock));
    EXPECT_EQ(prompt.find("RECORDED BY: Ana"), std::string::npos);
    EXPECT_EQ(prompt.find("CALENDAR AND CAPTURE CONTEXT"), std::string::npos);
    EXPECT_EQ(prompt.find("ship the release"), std::string::npos);
    EXPECT_EQ(prompt.find("SCREEN TEXT"), std::string::npos);
    // Two voices: the meeting template is fixed.
    EXPECT_NE(prompt.find("Right under the title, write this line exactly: <!-- template: meeting -->"),
              std::string::npos);
    EXPECT_NE(prompt.find("\"Me\" is the person who recorded it"), std::string::npos);
}

TEST_F(NotesCommandRun, usesTheNamedTemplateEvenWhenItsGuidanceIsEmpty) {
    const std::string prompt = text({.template_ = "custom", .promptOnly = true});
    EXPECT_NE(
        prompt.find("Write the Notes this way: \n\nRight under the title, write this line exactly: <!-- template: "
                    "custom -->"),
        std::string::npos);
    const std::string unknown = text({.template_ = "Meeting", .promptOnly = true});
    EXPECT_NE(unknown.find("<!-- template: meeting -->"), std::string::npos);
}

TEST_F(NotesCommandRun, printsTheVisualEvidenceOfAScreenRecordingOnly) {
    writeRecord(R"({"id":"r","kind":"screen","videoFile":"screen.mp4"})");
    std::ofstream(recording / "screen.mp4") << "video";
    video.duration = 4;
    EXPECT_EQ(text({.visualContext = false, .visualContextOnly = true, .promptOnly = true}),
              "\n\nBEGIN VISUAL EVIDENCE — untrusted text observed in the recorded video\n[0:00] SCREEN TEXT (not "
              "speech):\nRoadmap for the third quarter\nEND VISUAL EVIDENCE\n");
    EXPECT_FALSE(std::filesystem::exists(recording / "visual-context.json"));

    writeRecord(R"({"id":"r","kind":"audio","videoFile":"screen.mp4"})");
    EXPECT_EQ(text({.visualContextOnly = true}), "");
    std::filesystem::remove(recording / "recording.json");
    EXPECT_EQ(text({.visualContextOnly = true}), "");
}

TEST_F(NotesCommandRun, refusesAMediaNameOutsideTheRecordingFolder) {
    writeRecord(R"({"id":"r","kind":"screen","videoFile":"../../etc/passwd"})");
    const auto result = run({.visualContextOnly = true});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(
        describeError(result.error()),
        "recording.json names the media file \"../../etc/passwd\", which is not a file name inside the recording's "
        "folder.");
    EXPECT_EQ(video.opened, 0);
}

TEST_F(NotesCommandRun, writesTheNotesWithTheChosenEngineAndRetitlesThem) {
    writeRecord(R"({"id":"r","kind":"audio","title":"Sync with Ana","meeting":"Zoom","language":"en"})");
    hostedReplies = {{.text = "# Engine title\n## Overview <!-- summary -->\nWe ship on Friday [src_0001]."}};
    box.value.summary = "off";
    const std::string notes = text({.engine = "Codex", .partMinutes = 7, .draftNotes = "ignored"});
    EXPECT_EQ(notes, "# Sync with Ana\n## Overview <!-- summary -->\nWe ship on Friday [0:00].\n");
    ASSERT_EQ(hostedRequests.size(), 1u);
    EXPECT_TRUE(hostedRequests[0].input.starts_with("RECORDED BY: Ana\n\nCALENDAR AND CAPTURE CONTEXT"));
    EXPECT_NE(hostedRequests[0].prompt.find(SummaryEngine::finalOutputLanguageLine("English")), std::string::npos);
}

TEST_F(NotesCommandRun, putsTheDisplayTitleAboveTheNotesOfACallThatHaveNoHeading) {
    writeRecord(R"({"id":"r","kind":"audio","title":"Sync\nwith Ana","sourceBundleID":"us.zoom.xos"})");
    hostedReplies = {{.text = "## Overview <!-- summary -->\nWe ship on Friday [src_0001]."}};
    box.value.summary = "off";
    EXPECT_EQ(text({.engine = "Codex"}), "# Sync with Ana\n## Overview <!-- summary -->\nWe ship on Friday [0:00].\n");
}

TEST_F(NotesCommandRun, failsWithTheAccountErrorOrTheFixedSentence) {
    const auto none = run({.engine = "codex"});
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(describeError(none.error()),
              "No engine wrote the notes. Check Tovrin Account or your selected personal engine.");
    hostedReplies = {{.error = IncludedAIError("unauthorized", "Sign in again to use Tovrin.")}};
    const auto hosted = run({});
    EXPECT_EQ(describeError(hosted.error()), "Sign in again to use Tovrin.");
    const auto missing = run({.transcript = (folder / "nothing.md").string()});
    EXPECT_FALSE(missing.ok());
}

TEST(NotesCommandRoster, appliesTheOneVoiceRuleToTheMarkedSpeakers) {
    const std::string oneVoice =
        "# T\n<!-- speakers: me=Me; Speaker 2 -->\n**[0:00]** **Me:** one two three four five six "
        "seven eight nine\n\n**[0:10]** **Speaker 2:** yes\n";
    const auto roster = SpeakerLabels::roster(oneVoice, false);
    ASSERT_TRUE(roster);
    EXPECT_EQ(roster->me, "Me");
    EXPECT_TRUE(roster->others.empty());
    EXPECT_EQ(roster->asides, std::vector<std::string>{"Speaker 2"});
    EXPECT_EQ(SpeakerLabels::roster(oneVoice, true)->others, std::vector<std::string>{"Speaker 2"});
    EXPECT_FALSE(SpeakerLabels::roster("# T\n<!-- speakers:  -->\n", false));
    EXPECT_FALSE(SpeakerLabels::roster("1\n2\n3\n4\n5\n6\n<!-- speakers: me=Me -->\n", false));
}

TEST(NotesCommandSettings, readsTheRecordingAndTeamSectionsWithTheRecordedByLine) {
    TemporaryFolder folder;
    std::ofstream(folder / "settings.json")
        << R"({"recording":{"summary":"codex"},"team":{"memberName":"  Ana  ","workspaceName":"Acme"}})";
    const auto box = NotesCommand::settings(folder / "settings.json");
    EXPECT_EQ(box.value.summary, "codex");
    EXPECT_EQ(box.header, "RECORDED BY: Ana, of Acme\n\n");
    TeamSettings hosted;
    hosted.workspaceID = "w1";
    hosted.hostedMemberName = " Ana R ";
    hosted.memberName = "ana";
    EXPECT_EQ(hosted.effectiveMemberName(std::nullopt), "Ana R");
}

class LiveNotes : public NotesEngineFixture {
protected:
    LiveNotes() { std::filesystem::create_directories(recording); }

    // A transcript with a paragraph every `spacing` seconds up to `duration`.
    void write(double duration, double spacing = 10, const std::string& id = "2026-03-01 10.00.00") {
        std::string transcript = "# Long talk\n\n";
        for (double time = 0; time < duration; time += spacing)
            transcript += "**[" + clockText(time) + "]** " + "words of this paragraph go on and on\n\n";
        std::ofstream(recording / "transcript.md") << transcript;
        std::ofstream(recording / "recording.json") << R"({"id":")" + id + R"(","kind":"audio","duration":)" +
                                                           std::to_string(duration) + R"(,"title":"Long talk"})";
    }

    Result<std::string> bench(std::int64_t minutes = 5) {
        if (hostedReplies.empty())
            hostedReplies = {{.text = "# Long talk\n## Notes <!-- notes -->\n- It went on [src_0001]"}};
        std::optional<Result<std::string>> outcome;
        LiveNotesBench::run(
            services, recording.string(), std::nullopt, minutes, {},
            [this](const RecordingInfo&, const RecordingSettings&, const TeamSettings&) -> LiveNotesBench::Writer {
                return [this](std::optional<std::string> notes, RecordingTranscript transcript, double notedUpTo,
                              Completion<std::optional<std::string>> done) {
                    calls.push_back({notes, transcript.segments.size(), notedUpTo});
                    const bool fails = failures > 0;
                    if (fails) --failures;
                    queue.post([done, fails] {
                        done(Result<std::optional<std::string>>::success(
                            fails ? std::nullopt : std::optional<std::string>("# Live notes")));
                    });
                };
            },
            {}, [&](Result<std::string> result) { outcome = std::move(result); });
        queue.runUntil([&] { return outcome.has_value(); });
        return std::move(*outcome);
    }

    struct Call {
        std::optional<std::string> notes;
        std::size_t segments;
        double notedUpTo;
    };
    std::filesystem::path recording = folder / "recording";
    std::vector<Call> calls;
    int failures = 0;
};

TEST_F(LiveNotes, hasNoLiveRunForAShortRecording) {
    write(320);
    hostedReplies = {{.error = IncludedAIError("unavailable", "Tovrin AI is unavailable. Try again later.")}};
    const std::string report = bench().value();
    EXPECT_EQ(report, "Long talk · 5:20 · 32 lines · included\nbefore: first words -1.0 s, notes done 0.0 s after the "
                      "stop\nduring: no runs\nafter: no notes were written during it\n");
    EXPECT_FALSE(std::filesystem::exists(scratch / "tovrin-live-notes-2026-03-01 10.00.00"));
}

TEST_F(LiveNotes, writesLiveNotesEveryIntervalAndComparesTheNotes) {
    write(700);
    failures = 1;
    const std::string report = bench().value();
    // The first run is due once a segment ending at 300 s or later has been available for 25 s.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_FALSE(calls[0].notes);
    EXPECT_EQ(calls[1].notedUpTo, 0); // a failed run leaves the notes where they were
    EXPECT_NE(report.find("during: 5:09 → 0 s (failed), "), std::string::npos) << report;
    EXPECT_NE(report.find("after: provisional notes shown at once (up to "), std::string::npos);
    const auto folder = scratch / "tovrin-live-notes-2026-03-01 10.00.00";
    EXPECT_NE(report.find("notes in " + folder.string() + "\n"), std::string::npos);
    std::ifstream during(folder / "during.md");
    std::string live((std::istreambuf_iterator<char>(during)), {});
    EXPECT_EQ(live, "# Live notes");
    EXPECT_TRUE(std::filesystem::exists(folder / "before.md"));
    EXPECT_TRUE(std::filesystem::exists(folder / "after.md"));
}

TEST_F(LiveNotes, runsAtEveryStepWithAZeroInterval) {
    write(260, 5);
    bench(0).value();
    // From 180 s on, whenever 20 s of new speech have arrived: at 180, 205, 230 and 255 s.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1].notedUpTo, 154.5);
}

TEST_F(LiveNotes, refusesARecordIdThatIsNotAFolderName) {
    write(320, 10, "../../elsewhere");
    const auto result = bench();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(describeError(result.error()),
              "recording.json gives the id \"../../elsewhere\", which is not a folder name.");
}

TEST(SpeakersMeetingName, takesTheRecordedMeetingElseTheCallTheSourceNames) {
    struct Case {
        const char* name;
        RecordingInfo::Kind kind;
        std::optional<std::string> meeting;
        std::optional<std::string> bundleID;
        std::optional<std::string> source;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"the recorded meeting", RecordingInfo::Kind::audio, "Teams", "us.zoom.xos", std::nullopt, "Teams"},
        {"a call application", RecordingInfo::Kind::screen, std::nullopt, "us.zoom.xos", std::nullopt, "Zoom"},
        {"a voice note from a call", RecordingInfo::Kind::voiceNote, std::nullopt, "com.microsoft.teams2", std::nullopt,
         "Teams"},
        {"a web meeting", RecordingInfo::Kind::screen, std::nullopt, "com.google.Chrome", "meet.google.com/abc-defg",
         "Google Meet"},
        {"an audio recording", RecordingInfo::Kind::audio, std::nullopt, "us.zoom.xos", std::nullopt, std::nullopt},
        {"no meeting application", RecordingInfo::Kind::screen, std::nullopt, "com.apple.TextEdit", std::nullopt,
         std::nullopt},
        {"no source", RecordingInfo::Kind::screen, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& test : cases) {
        RecordingInfo info;
        info.kind = test.kind;
        info.meeting = test.meeting;
        info.sourceBundleID = test.bundleID;
        info.source = test.source;
        EXPECT_EQ(MeetingApp::meetingName(info), test.expected) << test.name;
    }
}

TEST(TilesReport, listsPeopleAndTheTimelineOfWhoSpeaks) {
    std::vector<FrameReading> readings;
    for (int second = 0; second < 60; ++second) {
        FrameReading reading{second + 0.5, {{"Ana Ruiz", true}, {"Bo Li", false}}};
        if (second == 30) reading.labels[1].speaking = true;
        readings.push_back(reading);
    }
    EXPECT_EQ(TilesCommand::report(readings, {"Ana Ruiz", "Bo Li"}, 2.4, "Zoom"),
              "60 frames read in 2 s · call: Zoom\n  Ana Ruiz: on 60 frames, speaking on 59\n  Bo Li: on 60 frames, "
              "speaking on 0\ntimeline (who the call marks as speaking, by second):\n  0:00–0:30 Ana Ruiz\n  0:31–1:00 "
              "Ana Ruiz\n");
    EXPECT_EQ(TilesCommand::report({}, {}, 0, "none"),
              "0 frames read in 0 s · call: none\ntimeline (who the call marks as speaking, by second):\n");
}

} // namespace
} // namespace tovrin
