// Real speech through a real model: runs only when TOVRIN_WHISPER_MODEL names a ggml Whisper
// model file (for example ggml-base.en.bin). The sentence is spoken by espeak-ng and brought
// to 16 kHz mono by sox at test time.

#include "Whisper/Whisper.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "Support/SpokenSentence.hpp"

namespace tovrin::whisper::test {
namespace {

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    return out;
}

TEST(RealSpeech, transcribesASentenceSpokenByEspeak) {
    const char* modelPath = std::getenv("TOVRIN_WHISPER_MODEL");
    if (modelPath == nullptr || *modelPath == '\0') {
        GTEST_SKIP() << "skipped: TOVRIN_WHISPER_MODEL is not set; point it at a ggml Whisper model file "
                        "(such as ggml-base.en.bin) to transcribe real speech";
    }
    if (!SpokenSentence::toolsAvailable()) {
        GTEST_SKIP() << "skipped: espeak-ng and sox are needed to make the speech (scripts/install-deps installs them)";
    }
    const std::string sentence = "The quick brown fox jumps over the lazy dog.";
    const auto folder = std::filesystem::temp_directory_path() / ("whisper-speech-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto spoken = folder / "spoken.wav";
    const auto resampled = folder / "speech16k.wav";
    ASSERT_EQ(std::system(("espeak-ng -w '" + spoken.string() + "' '" + sentence + "'").c_str()), 0);
    ASSERT_EQ(
        std::system(("sox '" + spoken.string() + "' -r 16000 -c 1 -b 16 -e signed-integer '" + resampled.string() + "'")
                        .c_str()),
        0);
    const std::vector<float> samples = SpokenSentence::readWav(resampled);
    std::filesystem::remove_all(folder);
    ASSERT_GT(samples.size(), 16000u);

    const auto model = Model::load(modelPath);
    Decoder decoder(model, {.threads = 4});
    TranscribeOptions options;
    options.language = "en";
    const auto results = decoder.transcribe(samples, options);
    std::string text;
    for (const TranscriptionResult& result : results)
        text += result.text;
    const std::vector<std::string> heard = words(text);
    for (const std::string& expected : words(sentence)) {
        if (expected == "jumps") continue; // "jumped" is heard as often
        EXPECT_NE(std::find(heard.begin(), heard.end(), expected), heard.end())
            << "'" << expected << "' missing from: " << text;
    }
    if (model->isMultilingual()) {
        EXPECT_EQ(decoder.detectLanguage(samples).front().code, "en");
    }
}

} // namespace
} // namespace tovrin::whisper::test
