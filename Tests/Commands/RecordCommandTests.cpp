#include "OrvelCore/Commands/RecordCommand.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "OrvelCore/Commands/SilentExit.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "Support/FakeMediaReader.hpp"
#include "Transcription/TranscriberFixture.hpp"

namespace tovrin {
namespace {

// The transcribe command over the fake speech engine, the local model hub and a media reader
// whose files the test describes.
class TranscribeCommandTest : public TranscriberFixture {
protected:
    FakeMediaReader reader;
    std::ostringstream out;

    RecordingLibrary library() const { return {Paths::Layout::current(environment()).new_.recordings}; }

    // A recording whose media file holds `seconds` of sound.
    std::string makeRecording(double seconds) {
        auto info = library().create(std::chrono::system_clock::now(), RecordingInfo::Kind::audio);
        info.title = "Stand-up";
        library().save(info);
        reader.files[library().file(info.id, info.videoFile)] = {
            .info = MediaReader::Info{.duration = seconds, .audioChannels = {1}},
            .audio = {{.buffers = {{.samples = speech(seconds, 0, seconds), .time = 0.0}}}}};
        return info.id;
    }

    int run(const std::string& id, const std::string& model) {
        try {
            RecordCommand::transcribe(
                id, model,
                {.mainQueue = queue,
                 .clock = queue,
                 .engine = engine,
                 .hub = std::make_shared<ModelHubClient>(hub.baseURL(), ModelHubClient::Options{}),
                 .reader = reader,
                 .environment = environment()},
                out);
        } catch (const SilentExit& exit) {
            return exit.code;
        }
        return 0;
    }
};

TEST_F(TranscribeCommandTest, printsTheTimingsAndTheTranscript) {
    const auto id = makeRecording(2);
    EXPECT_EQ(run(id, "whisper-base.en"), 0);
    const std::string text = out.str();
    EXPECT_TRUE(text.starts_with("whisper-base.en · audio 2.0 s · load ")) << text;
    EXPECT_NE(text.find("× real time) · language "), std::string::npos) << text;
    EXPECT_NE(text.find("\n\n# Stand-up\n"), std::string::npos) << text;
    EXPECT_NE(text.find("hello"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(library().file(id, "transcript.md"))) << "nothing is written";
}

TEST_F(TranscribeCommandTest, anUnknownModelStopsBeforeTheRecordingIsRead) {
    EXPECT_EQ(run("whatever", "no-such-model"), 1);
    EXPECT_TRUE(log.contains("unknown model no-such-model; see tovrin models list"));
    EXPECT_EQ(engine.loadCount(), 0);
}

TEST_F(TranscribeCommandTest, aMissingOrStrangeRecordingIsNamed) {
    for (const char* id : {"2020-01-01 00.00.00", "../outside", ""}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(run(id, "whisper-base.en"), 1);
        EXPECT_TRUE(log.contains("no recording " + std::string(id) + " in " + library().root.string()));
    }
}

TEST_F(TranscribeCommandTest, aModelThatCannotBeFetchedSaysSo) {
    const auto id = makeRecording(1);
    hub.cutNextTransferAfter(3);
    EXPECT_EQ(run(id, "whisper-base.en"), 1);
    EXPECT_TRUE(log.contains("transcription failed: whisper-base.en is not on this computer and could not be "
                             "downloaded ("));
    EXPECT_TRUE(log.contains("fetch it with `tovrin models download whisper-base.en`"));
}

TEST_F(TranscribeCommandTest, anUnreadableMediaFileFails) {
    const auto id = makeRecording(1);
    reader.files.begin()->second.unreadable = true;
    EXPECT_EQ(run(id, "whisper-base.en"), 1);
    EXPECT_TRUE(log.contains("transcription failed: cannot open "));
}

TEST(TranscribeTimingsTests, theRealTimeFactorFloorsTheTranscriptionTime) {
    EXPECT_EQ(RecordCommand::timingsLine("whisper-base.en", 60, 1.25, 4, "en"),
              "whisper-base.en · audio 60.0 s · load 1.2 s · transcribe 4.0 s (15× real time) · language en");
    EXPECT_EQ(RecordCommand::timingsLine("m", 10, 0, 0.004, "?"),
              "m · audio 10.0 s · load 0.0 s · transcribe 0.0 s (1000× real time) · language ?");
}

} // namespace
} // namespace tovrin
