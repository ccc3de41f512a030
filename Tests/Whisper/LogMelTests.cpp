// The spectrogram made a window at a time against the whole spectrogram of the padded samples:
// every window must hold exactly the frames the whole one has there, the floor included.

#include "Support/WhisperTestModels.hpp"

#include "Whisper/LogMel.hpp"

#include <gtest/gtest.h>

#include <random>

namespace tovrin::whisper::test {
namespace {

// A filter bank of 80 bands of random positive weights, each zero outside its band.
std::vector<float> randomFilters() {
    std::mt19937 random(21);
    std::uniform_real_distribution<float> weight(0.0f, 0.02f);
    std::vector<float> filters(80 * frequencyBins, 0.0f);
    for (int bin = 0; bin < 80; ++bin) {
        for (int k = 2 * bin; k < 2 * bin + 12 && k < frequencyBins; ++k)
            filters[static_cast<std::size_t>(bin) * frequencyBins + k] = weight(random);
    }
    return filters;
}

TEST(LogMelWindows, eachWindowHoldsThatStretchOfTheWholePaddedSpectrogram) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::size_t silence;
        std::vector<std::pair<int, int>> windows; // first frame, frame count
    };
    std::vector<float> loudEnd = toneSamples(2.0);
    loudEnd.back() = 0.9f; // the largest value sits where the content meets the silence
    const Case cases[] = {
        {"shorter than the reflection", std::vector<float>(150, 0.25f), 0, {{0, 1}}},
        {"one second and a window of silence", toneSamples(1.0), windowSamples, {{0, 100}, {0, 3000}, {99, 5}}},
        {"loud last sample", loudEnd, windowSamples, {{190, 30}, {0, 3000}}},
        {"longer than a window",
         toneSamples(45.0),
         windowSamples,
         {{0, 3000}, {2950, 3000}, {4400, 3000}, {4499, 1}, {7400, 200}, {7600, 10}}},
    };
    const std::vector<float> filters = randomFilters();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> padded = c.samples;
        padded.resize(c.samples.size() + c.silence, 0.0f);
        const LogMel whole = logMelSpectrogram(padded, filters, 80);
        const LogMelWindows windows(c.samples, c.silence, filters, 80);
        ASSERT_EQ(windows.frames(), whole.frames);
        for (const auto& [first, count] : c.windows) {
            SCOPED_TRACE(testing::Message() << "frames " << first << " + " << count);
            const LogMel window = windows.window(first, count);
            const int expected = std::clamp(whole.frames - first, 0, count);
            ASSERT_EQ(window.bins, 80);
            ASSERT_EQ(window.frames, expected);
            for (int bin = 0; bin < 80; ++bin) {
                for (int frame = 0; frame < expected; ++frame)
                    ASSERT_EQ(window.at(bin, frame), whole.at(bin, first + frame)) << "bin " << bin;
            }
        }
    }
}

} // namespace
} // namespace tovrin::whisper::test
