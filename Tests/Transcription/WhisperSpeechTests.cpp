// Real speech through a real model, end to end through the transcriber: runs only when
// TOVRIN_WHISPER_MODEL names a ggml Whisper model file (such as ggml-base.en.bin). The sentence
// is spoken by espeak-ng and brought to 16 kHz mono by sox at test time.

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>

#include "OrvelCore/Transcription/WhisperSpeechEngine.hpp"
#include "Support/InstalledModel.hpp"
#include "Support/SpokenSentence.hpp"
#include "Transcription/TranscriberFixture.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

std::string lowerLetters(const std::string& text) {
    std::string result;
    for (const char character : text) {
        if (std::isalpha(static_cast<unsigned char>(character)) || character == ' ')
            result += static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    }
    return result;
}

class RealSpeech : public TranscriberFixture {
protected:
    void SetUp() override {
        const char* path = std::getenv("TOVRIN_WHISPER_MODEL");
        if (!path || !*path) {
            GTEST_SKIP() << "skipped: TOVRIN_WHISPER_MODEL is not set; point it at a ggml Whisper model file (such as "
                            "ggml-base.en.bin) to transcribe real speech through the transcriber";
        }
        if (!SpokenSentence::toolsAvailable()) {
            GTEST_SKIP() << "skipped: espeak-ng and sox make the speech (scripts/install-deps installs them)";
        }
        m_modelFile = path;
        m_model = InstalledModel::catalogueModel(m_modelFile);
        InstalledModel::installFile(m_modelFile, m_model, folder / "data");
    }

    std::vector<float> spoken(const std::string& sentence) {
        const fs::path wav = folder / "spoken.wav";
        const fs::path resampled = folder / "speech16k.wav";
        EXPECT_EQ(std::system(("espeak-ng -w '" + wav.string() + "' '" + sentence + "'").c_str()), 0);
        EXPECT_EQ(std::system(
                      ("sox '" + wav.string() + "' -r 16000 -c 1 -b 16 -e signed-integer '" + resampled.string() + "'")
                          .c_str()),
                  0);
        return SpokenSentence::readWav(resampled);
    }

    std::shared_ptr<WhisperTranscriber> makeReal() {
        return WhisperTranscriber::make(
            {.mainQueue = queue,
             .engine = whisperEngine,
             .hub = std::make_shared<ModelHubClient>(hub.baseURL(), ModelHubClient::Options{}),
             .environment = environment()},
            m_model);
    }

    fs::path m_modelFile;
    TranscriptionModel m_model;
    WhisperSpeechEngine whisperEngine;
};

TEST_F(RealSpeech, a_dictation_and_a_recording_come_back_as_words) {
    queue.realTimeLimit = std::chrono::minutes(5);
    const std::vector<float> samples = spoken("The quick brown fox jumps over the lazy dog.");
    ASSERT_GT(samples.size(), 16000u);
    auto transcriber = makeReal();

    const auto dictation = transcribe(*transcriber, samples, TranscriptionContext("en", std::nullopt));
    ASSERT_TRUE(dictation.ok()) << describeError(dictation.error());
    const std::string text = lowerLetters(dictation.value().text);
    for (const char* word : {"quick", "brown", "fox", "lazy", "dog"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " is missing from: " << dictation.value().text;

    // A recording with silence before and after the sentence.
    std::vector<float> recording(16000 * 3, 0.0f);
    recording.insert(recording.end(), samples.begin(), samples.end());
    recording.insert(recording.end(), 16000 * 3, 0.0f);
    Outcome<RecordingTranscript> outcome;
    transcriber->transcribeRecording(recording, TranscriptionContext("en", std::nullopt), {}, outcome.completion());
    const auto transcript = await(outcome);
    ASSERT_TRUE(transcript.ok()) << describeError(transcript.error());
    std::string joined;
    for (const auto& segment : transcript.value().segments) {
        joined += " " + segment.text;
        EXPECT_GE(segment.start, 2.0) << "the speech begins after three seconds of silence";
    }
    for (const char* word : {"quick", "fox", "dog"})
        EXPECT_NE(lowerLetters(joined).find(word), std::string::npos) << word << " is missing from:" << joined;
    EXPECT_EQ(transcript.value().language, "en");
}

} // namespace
} // namespace tovrin
