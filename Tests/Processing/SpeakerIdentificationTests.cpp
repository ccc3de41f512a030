#include "OrvelCore/Processing/SpeakerIdentification.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

#include "OrvelCore/Transcription/ChannelVote.hpp"
#include "Support/LogCapture.hpp"

namespace tovrin {
namespace {

using Who = SpeakerLabels::Who;
using Segment = RecordingTranscript::Segment;
using Whose = SpeakerIdentification::Whose;

// Sound that is loud during the given seconds and silent elsewhere.
std::vector<float> loudDuring(double length, const std::vector<std::pair<double, double>>& spans) {
    std::vector<float> samples(static_cast<std::size_t>(length * 16000), 0.0f);
    for (const auto& [from, to] : spans) {
        for (auto index = static_cast<std::size_t>(from * 16000); index < static_cast<std::size_t>(to * 16000); ++index)
            samples[index] = index % 2 ? 0.1f : -0.1f;
    }
    return samples;
}

FrameReading reading(double time, const std::string& speaking, const std::vector<std::string>& others = {}) {
    FrameReading result{time, {}};
    if (!speaking.empty()) result.labels.push_back({speaking, true});
    for (const auto& name : others)
        result.labels.push_back({name, false});
    return result;
}

class SpeakerIdentificationTest : public testing::Test {
protected:
    std::vector<std::vector<float>> tracks;
    bool tracksFail = false;
    std::vector<VoiceTurn> turns;
    bool diarizeFails = false;
    int diarized = 0;
    std::vector<FrameReading> frames;
    bool framesFail = false;
    int framesRead = 0;
    LogCapture log;

    std::size_t bufferSize = 1024;       // samples the fake reader hands over at a time
    std::vector<std::vector<float>> fed; // what each diarization was given

    SpeakerIdentification pass{SpeakerIdentification::Sources{
        [this](const std::filesystem::path&) {
            if (tracksFail) throw std::runtime_error("no sound");
            return tracks.size();
        },
        [this](const std::filesystem::path&, std::size_t track, const SampleSink& sink) {
            const std::vector<float>& samples = tracks.at(track);
            for (std::size_t start = 0; start < samples.size(); start += bufferSize)
                sink(std::span<const float>(samples).subspan(start, std::min(bufferSize, samples.size() - start)));
        },
        [this](const SampleFeed& feed) {
            ++diarized;
            std::vector<float>& samples = fed.emplace_back();
            feed([&samples](std::span<const float> buffer) {
                samples.insert(samples.end(), buffer.begin(), buffer.end());
            });
            if (diarizeFails) throw std::runtime_error("engine failed");
            return turns;
        },
        [this](const std::filesystem::path&) {
            ++framesRead;
            if (framesFail) throw std::runtime_error("no video");
            return frames;
        }}};

    static SampleFeed feedOf(const std::vector<float>& samples) {
        return [&samples](const SampleSink& sink) { sink(samples); };
    }
    Whose whoByChannel() {
        return pass.whoByChannel(transcript.segments, ChannelVote::levels(tracks[0], 16000),
                                 ChannelVote::levels(tracks[1], 16000), feedOf(tracks[1]));
    }

    RecordingTranscript transcript{
        "en", {{0, 1.8, "hello", std::nullopt}, {2.2, 3.8, "hi there", std::nullopt}}, std::nullopt};

    SpeakerIdentification::Input input(bool microphone = true, bool systemAudio = true) {
        return {transcript, "/r/a.mp4", microphone, systemAudio, std::nullopt, {"Ana Ruiz"}, {}, std::nullopt};
    }

    static std::vector<std::optional<std::string>> speakers(const RecordingTranscript& result) {
        std::vector<std::optional<std::string>> labels;
        for (const Segment& segment : result.segments)
            labels.push_back(segment.speaker);
        return labels;
    }
};

TEST_F(SpeakerIdentificationTest, leavesATranscriptWithoutSegmentsAlone) {
    transcript.segments.clear();
    EXPECT_EQ(pass.identify(input()), transcript);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SpeakerIdentificationTest, leavesTheTranscriptWhenTheSoundCannotBeRead) {
    tracksFail = true;
    EXPECT_EQ(pass.identify(input()), transcript);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"warning: recording: could not tell the speakers apart: no sound"}));

    tracksFail = false;
    EXPECT_EQ(pass.identify(input(false, false)), transcript);
    tracks.clear();
    EXPECT_EQ(pass.identify(input()), transcript);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(SpeakerIdentificationTest, splitsTheUserFromTheOthersByTheLouderChannel) {
    tracks = {loudDuring(4, {{0, 1.8}}), loudDuring(4, {{2.2, 3.8}})};
    turns = {{2.0, 4.0, 3}};
    const RecordingTranscript result = pass.identify(input());
    EXPECT_EQ(speakers(result), (std::vector<std::optional<std::string>>{"Ana Ruiz", "Speaker 2"}));
    EXPECT_EQ(result.roster, (SpeakerRoster{"Ana Ruiz", {"Speaker 2"}, {}}));
    EXPECT_EQ(result.language, "en");
    EXPECT_EQ(diarized, 1);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back().rfind("recording: speakers 2, none named in ", 0), 0u);
}

TEST_F(SpeakerIdentificationTest, labelsAlikeAndDiarizesTheWholeChannelHoweverTheSoundIsCut) {
    struct Case {
        const char* name;
        std::vector<std::vector<float>> tracks;
        bool systemAudio;
        std::size_t diarizedTrack;
    };
    const Case cases[] = {
        {"two tracks", {loudDuring(4, {{0, 1.8}}), loudDuring(4.01, {{2.2, 3.8}})}, true, 1},
        {"one track", {loudDuring(4.03, {{0, 4}})}, false, 0},
        {"a silent system audio", {loudDuring(4, {{0, 4}}), loudDuring(4, {})}, true, 0},
    };
    turns = {{0, 2, 1}, {2, 4, 2}};
    for (const Case& c : cases) {
        tracks = c.tracks;
        bufferSize = c.tracks[0].size() + 1;
        const RecordingTranscript whole = pass.identify(input(true, c.systemAudio));
        ASSERT_TRUE(whole.roster);
        for (const std::size_t size : {1u, 1599u, 1600u, 1601u, 16000u}) {
            SCOPED_TRACE(std::string(c.name) + ", buffers of " + std::to_string(size));
            bufferSize = size;
            fed.clear();
            EXPECT_EQ(pass.identify(input(true, c.systemAudio)), whole);
            ASSERT_EQ(fed.size(), 1u);
            EXPECT_EQ(fed[0], c.tracks[c.diarizedTrack]);
        }
    }

    tracks = {{}, {}};
    turns.clear();
    fed.clear();
    EXPECT_EQ(pass.identify(input()), transcript);
    EXPECT_EQ(fed, (std::vector<std::vector<float>>{{}}));
}

TEST_F(SpeakerIdentificationTest, givesVoiceZeroToOthersNoTurnOverlapsAndWarnsWhenDiarizationFails) {
    tracks = {loudDuring(4, {{0, 1.8}}), loudDuring(4, {{2.2, 3.8}})};
    turns = {{0.0, 1.0, 3}};
    auto whose = whoByChannel();
    EXPECT_EQ(whose.whos, (std::vector<Who>{Who::me(), Who::other(0)}));

    diarizeFails = true;
    whose = whoByChannel();
    EXPECT_EQ(whose.whos, (std::vector<Who>{Who::me(), Who::other(0)}));
    EXPECT_TRUE(whose.turns.empty());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"warning: recording: could not tell the other voices apart: engine failed"}));
}

TEST_F(SpeakerIdentificationTest, diarizesNothingWhenOnlyTheUserIsHeard) {
    tracks = {loudDuring(4, {{0, 4}}), loudDuring(4, {{0, 0.5}})};
    const auto whose = whoByChannel();
    EXPECT_EQ(whose.whos, (std::vector<Who>{Who::me(), Who::me()}));
    EXPECT_EQ(diarized, 0);
}

TEST_F(SpeakerIdentificationTest, diarizesTheMicrophoneAloneWhenTheSystemAudioIsSilent) {
    tracks = {loudDuring(4, {{0, 4}}), loudDuring(4, {})};
    turns = {{0, 2, 1}, {2, 4, 2}};
    const RecordingTranscript result = pass.identify(input());
    EXPECT_EQ(speakers(result), (std::vector<std::optional<std::string>>{"Speaker 1", "Speaker 2"}));
    EXPECT_EQ(result.roster, (SpeakerRoster{std::nullopt, {"Speaker 1", "Speaker 2"}, {}}));
}

TEST_F(SpeakerIdentificationTest, takesALoneVoiceOfOneChannelForTheRecorder) {
    tracks = {loudDuring(4, {{0, 4}})};
    turns = {{0, 4, 1}};
    const RecordingTranscript result = pass.identify(input(true, false));
    EXPECT_EQ(result.segments, transcript.segments);
    EXPECT_EQ(result.roster, (SpeakerRoster{"Me", {}, {}}));
}

TEST_F(SpeakerIdentificationTest, leavesTheTranscriptWhenTheOnlyChannelCannotBeDiarized) {
    tracks = {loudDuring(4, {{0, 4}})};
    diarizeFails = true;
    EXPECT_EQ(pass.identify(input(true, false)), transcript);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"warning: recording: could not tell the speakers apart: engine failed"}));
}

TEST_F(SpeakerIdentificationTest, readsTheChannelsByTheRecordsTracks) {
    tracks = {loudDuring(1, {}), loudDuring(2, {})};
    auto pair = pass.channels("/r/a.mp4", true, true);
    EXPECT_EQ(pair.microphone, 0u);
    EXPECT_EQ(pair.systemAudio, 1u);
    EXPECT_EQ(pass.levels("/r/a.mp4", *pair.microphone).size(), 10u);
    EXPECT_EQ(pass.levels("/r/a.mp4", *pair.systemAudio).size(), 20u);
    pair = pass.channels("/r/a.mp4", false, true);
    EXPECT_FALSE(pair.microphone);
    EXPECT_EQ(pair.systemAudio, 0u);
    pair = pass.channels("/r/a.mp4", true, false);
    EXPECT_EQ(pair.microphone, 0u);
    EXPECT_FALSE(pair.systemAudio);
    tracks.pop_back();
    pair = pass.channels("/r/a.mp4", true, true);
    EXPECT_EQ(pair.microphone, 0u);
    EXPECT_FALSE(pair.systemAudio);
}

TEST_F(SpeakerIdentificationTest, readsCallNamesOnlyForACallWithTurns) {
    const std::vector<VoiceTurn> someTurns{{0, 10, 1}};
    EXPECT_EQ(pass.callNames(someTurns, "/r/a.mp4", std::nullopt, {}, {}, "", true, std::nullopt),
              SpeakerIdentification::CallNames{});
    EXPECT_EQ(pass.callNames({}, "/r/a.mp4", "Zoom", {}, {}, "", true, std::nullopt),
              SpeakerIdentification::CallNames{});
    EXPECT_EQ(framesRead, 0);
    EXPECT_TRUE(log.lines().empty());

    framesFail = true;
    EXPECT_EQ(pass.callNames(someTurns, "/r/a.mp4", "Zoom", {}, {}, "", true, std::nullopt),
              SpeakerIdentification::CallNames{});
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"warning: recording: could not read the call's names: no video"}));
}

TEST_F(SpeakerIdentificationTest, namesVoicesFromTheTilesAndSaysWhereTheFramesCameFrom) {
    std::vector<FrameReading> readings;
    for (int second = 1; second <= 6; ++second)
        readings.push_back(reading(second + 0.5, "Boris Lind", {"Ana Ruiz"}));
    const std::vector<VoiceTurn> someTurns{{0, 10, 4}};
    const std::map<int, std::string> boris{{4, "Boris Lind"}};

    auto names = pass.callNames(someTurns, "/r/a.mp4", "Zoom", {"Ana Ruiz"}, {}, "", false, readings);
    EXPECT_EQ(names.voices, boris);
    EXPECT_EQ(names.me, "Ana Ruiz");
    EXPECT_EQ(names.people, (std::vector<std::string>{"Boris Lind", "Ana Ruiz"}));
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back().rfind(
                  "recording: call names: 2 on the tiles, 6 of 6 frames show who speaks, 1 voices named in ", 0),
              0u);
    EXPECT_NE(log.lines().back().find(" s (frames read while recording)"), std::string::npos);

    // Frames read from the file, and names the attendees or the transcript must confirm.
    frames = readings;
    struct Case {
        const char* name;
        std::vector<std::string> attendees;
        std::string transcriptText;
        std::map<int, std::string> voices;
        std::vector<std::string> people;
    };
    const Case cases[] = {
        {"not confirmed", {"Cyril Dorn"}, "and bo said", {}, {"Ana Ruiz"}},
        {"first name spoken", {"Cyril Dorn"}, "then boris said", boris, {"Boris Lind", "Ana Ruiz"}},
        {"an attendee", {"boris lind"}, "", boris, {"Boris Lind", "Ana Ruiz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        names = pass.callNames(someTurns, "/r/a.mp4", "Zoom", {"Ana Ruiz"}, c.attendees, c.transcriptText, false,
                               std::nullopt);
        EXPECT_EQ(names.voices, c.voices);
        EXPECT_EQ(names.people, c.people);
        EXPECT_EQ(log.lines().back().find("(frames read while recording)"), std::string::npos);
    }
    EXPECT_EQ(framesRead, 3);
}

TEST_F(SpeakerIdentificationTest, givesTheUserTheirUnmarkedVoiceOnOneChannel) {
    std::vector<FrameReading> readings{reading(50.5, "Bo Li", {"Ana Ruiz"})};
    for (int second = 0; second < 20; ++second)
        readings.push_back(reading(second + 0.5, "", {"Bo Li", "Ana Ruiz"}));
    const std::vector<VoiceTurn> someTurns{{0, 20, 2}, {20, 60, 5}};
    const auto names = pass.callNames(someTurns, "/r/a.mp4", "Zoom", {"Ana Ruiz"}, {}, "", true, readings);
    EXPECT_EQ(names.voices, (std::map<int, std::string>{{2, "Ana Ruiz"}}));
    EXPECT_EQ(pass.callNames(someTurns, "/r/a.mp4", "Zoom", {"Ana Ruiz"}, {}, "", false, readings).voices.count(2), 0u);
}

TEST_F(SpeakerIdentificationTest, givesSegmentsToThePeopleTheCallMarks) {
    const std::vector<Segment> segments{{0, 10, "a"}, {10, 20, "b"}, {20, 30, "c"}, {30, 40, "d"}, {40, 50, "e"}};
    const auto marks = [](double from, int count, const std::string& name) {
        std::vector<FrameReading> result;
        for (int index = 0; index < count; ++index)
            result.push_back(reading(from + index + 0.5, name));
        return result;
    };
    SpeakerIdentification::CallNames names;
    names.people = {"Ana Ruiz", "Bo Li", "Cy Do"};
    for (auto part : {marks(0, 3, "Ana Ruiz"), marks(3, 3, "Bo Li"),   // 3 and 3: nobody
                      marks(10, 4, "Bo Li"), marks(14, 2, "Ana Ruiz"), // 4 of 6: Bo
                      marks(20, 2, "Cy Do"),                           // 2: nobody
                      marks(30, 4, "Cy Do"), marks(40, 5, "Cy Do")}) { // Cy twice: one number
        names.readings.insert(names.readings.end(), part.begin(), part.end());
    }
    const std::vector<Who> whos{Who::other(1), Who::other(1), Who::other(2), Who::other(2), Who::me()};
    LogCapture capture;
    const auto applied = SpeakerIdentification::applyCallNames(whos, segments, names, {}, {}, true);
    EXPECT_EQ(applied.whos, (std::vector<Who>{Who::other(1), Who::other(-1000), Who::other(2), Who::other(-1001),
                                              Who::other(-1001)}));
    EXPECT_EQ(applied.voiceNames, (std::map<int, std::string>{{-1001, "Cy Do"}, {-1000, "Bo Li"}}));
    EXPECT_EQ(applied.ownerLabel, "Me");
    EXPECT_TRUE(capture.contains("recording: 2 people given segments the call marked as theirs"));

    // On the channel path the user's segments are never given away.
    const auto channel = SpeakerIdentification::applyCallNames(whos, segments, names, {}, {"Ana Ruiz"}, false);
    EXPECT_EQ(channel.whos.back(), Who::me());
    EXPECT_EQ(channel.ownerLabel, "Ana Ruiz");
}

TEST_F(SpeakerIdentificationTest, settlesNamesAndTurnsTheUsersVoiceIntoTheRecorder) {
    SpeakerIdentification::CallNames names;
    names.voices = {{1, "Jose Ruiz"}, {2, "Ana Li"}};
    names.me = "Ana Li";
    const std::vector<Segment> segments{{0, 1, "a"}, {1, 2, "b"}};
    const auto applied = SpeakerIdentification::applyCallNames({Who::other(1), Who::other(2)}, segments, names,
                                                               {"Jos\u00e9 Ruiz"}, {"Ana Li"}, true);
    EXPECT_EQ(applied.whos, (std::vector<Who>{Who::other(1), Who::me()}));
    EXPECT_EQ(applied.voiceNames, (std::map<int, std::string>{{1, "Jos\u00e9 Ruiz"}}));
    EXPECT_EQ(applied.ownerLabel, "Ana Li");
}

TEST(SpeakerIdentificationNames, listsTheUsersOwnNames) {
    TeamSettings team;
    team.hostedMemberName = "  ";
    team.memberName = "";
    EXPECT_EQ(SpeakerIdentification::ownNames(team, std::string("Ana Ruiz")), (std::vector<std::string>{"Ana Ruiz"}));
    team.hostedMemberName = " Ana R. ";
    team.memberName = "Ana R.";
    EXPECT_EQ(SpeakerIdentification::ownNames(team, std::nullopt), (std::vector<std::string>{"Ana R.", "Ana R."}));
}

TEST(SpeakerIdentificationNames, summarisesTheRoster) {
    const SpeakerRoster roster{"Me", {"Bo Li", "Cy Do"}, {"Speaker 4"}};
    EXPECT_EQ(SpeakerIdentification::rosterSummary(roster, {{1, "Bo Li"}, {2, "Bo Li"}}), "3, 1 named");
    EXPECT_EQ(SpeakerIdentification::rosterSummary(roster, {}), "3, none named");
}

} // namespace
} // namespace tovrin
