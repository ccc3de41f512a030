#include "Platform/Linux/ClusteringDiarizationEngine.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <numbers>
#include <vector>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include "Platform/Linux/AverageLinkage.hpp"

namespace tovrin {
namespace {

constexpr int sampleRate = 16000;
constexpr std::size_t frameLength = 400; // 25 ms
constexpr std::size_t frameHop = 160;    // 10 ms
constexpr std::size_t fftLength = 512;
constexpr std::size_t melBands = 40;
constexpr std::size_t cepstra = ClusteringDiarizationEngine::Frames::coefficients; // 1 to 19; 0 is the loudness
constexpr double lowestFrequency = 20;
constexpr double highestFrequency = 7600;
constexpr float preEmphasis = 0.97f;

constexpr double quietestSpeech = -60;     // dB of full scale
constexpr double speechAboveFloor = 10;    // dB above the quietest tenth of the frames
constexpr std::size_t bridgedGap = 30;     // frames of silence inside one utterance
constexpr std::size_t shortestSpeech = 20; // frames; shorter bursts are noise

constexpr std::size_t windowFrames = 150; // 1.5 s per embedding
constexpr std::size_t windowHop = 50;
constexpr std::size_t windowSpeech = 50; // frames of speech a window needs
constexpr std::size_t mostWindows = 2000;

struct TxDeleter {
    void operator()(AVTXContext* context) const { av_tx_uninit(&context); }
};
using TxPointer = std::unique_ptr<AVTXContext, TxDeleter>;

double melOf(double hertz) {
    return 2595 * std::log10(1 + hertz / 700);
}
double hertzOf(double mel) {
    return 700 * (std::pow(10.0, mel / 2595) - 1);
}

// Frame loudness in dB and the cepstral coefficients 1 to 19 of every frame.
class Cepstrum {
public:
    Cepstrum() {
        const float scale = 1.0f;
        av_tx_fn function = nullptr;
        AVTXContext* context = nullptr;
        if (av_tx_init(&context, &function, AV_TX_FLOAT_FFT, 0, static_cast<int>(fftLength), &scale, AV_TX_UNALIGNED) <
            0)
            throw DiarizationError("diarization: no Fourier transform is available");
        m_transform.reset(context);
        m_function = function;

        for (std::size_t index = 0; index < frameLength; ++index)
            m_window.push_back(static_cast<float>(
                0.54 - 0.46 * std::cos(2 * std::numbers::pi * double(index) / double(frameLength - 1))));
        const double lowMel = melOf(lowestFrequency);
        const double highMel = melOf(highestFrequency);
        std::vector<std::size_t> bins;
        for (std::size_t point = 0; point < melBands + 2; ++point) {
            const double hertz = hertzOf(lowMel + (highMel - lowMel) * double(point) / double(melBands + 1));
            bins.push_back(static_cast<std::size_t>(std::floor(double(fftLength + 1) * hertz / sampleRate)));
        }
        m_filters.assign(melBands, std::vector<float>(fftLength / 2 + 1, 0));
        for (std::size_t band = 1; band <= melBands; ++band) {
            for (std::size_t bin = bins[band - 1]; bin < bins[band]; ++bin)
                m_filters[band - 1][bin] = float(bin - bins[band - 1]) / float(bins[band] - bins[band - 1]);
            for (std::size_t bin = bins[band]; bin < bins[band + 1]; ++bin)
                m_filters[band - 1][bin] = float(bins[band + 1] - bin) / float(bins[band + 1] - bins[band]);
        }
        for (std::size_t k = 1; k <= cepstra; ++k) {
            std::vector<float> row;
            for (std::size_t band = 0; band < melBands; ++band)
                row.push_back(
                    static_cast<float>(std::cos(std::numbers::pi * double(k) * (double(band) + 0.5) / melBands)));
            m_cosines.push_back(std::move(row));
        }
    }

    // Takes the next samples; every frame they complete adds its loudness and coefficients.
    // A frame reaches back one sample for its pre-emphasis, across buffers too.
    void add(std::span<const float> samples) {
        m_sampleCount += samples.size();
        m_pending.insert(m_pending.end(), samples.begin(), samples.end());
        std::size_t start = 0;
        for (; m_pending.size() - start >= frameLength; start += frameHop)
            analyse(start, start > 0 ? m_pending[start - 1] : m_previous);
        if (start == 0) return;
        m_previous = m_pending[start - 1];
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(start));
    }

    ClusteringDiarizationEngine::Frames take() { return {std::move(m_loudness), std::move(m_features), m_sampleCount}; }

private:
    void analyse(std::size_t start, float before) {
        double energy = 0;
        for (std::size_t index = 0; index < frameLength; ++index) {
            const float sample = m_pending[start + index];
            energy += double(sample) * double(sample);
            const float previous = index > 0 ? m_pending[start + index - 1] : before;
            m_input[index] = {(sample - preEmphasis * previous) * m_window[index], 0};
        }
        for (std::size_t index = frameLength; index < fftLength; ++index)
            m_input[index] = {0, 0};
        m_loudness.push_back(static_cast<float>(10 * std::log10(std::max(energy / frameLength, 1e-12))));
        m_function(m_transform.get(), m_output.data(), m_input.data(), sizeof(AVComplexFloat));
        for (std::size_t band = 0; band < melBands; ++band) {
            double sum = 0;
            const std::vector<float>& filter = m_filters[band];
            for (std::size_t bin = 0; bin <= fftLength / 2; ++bin) {
                if (filter[bin] == 0) continue;
                const double power =
                    double(m_output[bin].re) * m_output[bin].re + double(m_output[bin].im) * m_output[bin].im;
                sum += filter[bin] * power;
            }
            m_bands[band] = static_cast<float>(std::log(std::max(sum, 1e-10)));
        }
        for (std::size_t k = 0; k < cepstra; ++k) {
            double sum = 0;
            for (std::size_t band = 0; band < melBands; ++band)
                sum += double(m_cosines[k][band]) * m_bands[band];
            m_features.push_back(static_cast<float>(sum));
        }
    }

    TxPointer m_transform;
    av_tx_fn m_function = nullptr;
    std::vector<float> m_window;
    std::vector<std::vector<float>> m_filters;
    std::vector<std::vector<float>> m_cosines;
    std::vector<AVComplexFloat> m_input = std::vector<AVComplexFloat>(fftLength);
    std::vector<AVComplexFloat> m_output = std::vector<AVComplexFloat>(fftLength);
    std::vector<float> m_bands = std::vector<float>(melBands);
    std::vector<float> m_pending; // from the next frame's first sample on
    float m_previous = 0;         // the sample before those, or none at the start
    std::size_t m_sampleCount = 0;
    std::vector<float> m_loudness;
    std::deque<float> m_features;
};

// Which frames hold speech: louder than the recording's quiet floor by a margin, short pauses
// bridged and short bursts dropped.
std::vector<bool> speechFrames(const std::vector<float>& loudness) {
    std::vector<float> sorted = loudness;
    std::sort(sorted.begin(), sorted.end());
    const double floor = sorted.empty() ? quietestSpeech : sorted[sorted.size() / 10];
    const double threshold = std::max(quietestSpeech, floor + speechAboveFloor);
    std::vector<bool> speech(loudness.size());
    for (std::size_t frame = 0; frame < loudness.size(); ++frame)
        speech[frame] = loudness[frame] > threshold;

    const auto runs = [&](bool value, auto visit) {
        for (std::size_t start = 0; start < speech.size();) {
            std::size_t end = start;
            while (end < speech.size() && speech[end] == speech[start])
                ++end;
            if (speech[start] == value) visit(start, end);
            start = end;
        }
    };
    runs(false, [&](std::size_t start, std::size_t end) {
        if (start > 0 && end < speech.size() && end - start < bridgedGap)
            std::fill(speech.begin() + long(start), speech.begin() + long(end), true);
    });
    runs(true, [&](std::size_t start, std::size_t end) {
        if (end - start < shortestSpeech) std::fill(speech.begin() + long(start), speech.begin() + long(end), false);
    });
    return speech;
}

struct Window {
    std::size_t start = 0;
    std::size_t end = 0;
    std::vector<float> embedding;
    int voice = 0;

    double center() const { return (double(start) + double(end)) / 2; }
};

double distance(const std::vector<float>& a, const std::vector<float>& b) {
    double sum = 0;
    for (std::size_t index = 0; index < a.size(); ++index)
        sum += (double(a[index]) - b[index]) * (double(a[index]) - b[index]);
    return std::sqrt(sum);
}

struct Run {
    std::size_t start = 0;
    std::size_t end = 0;
    int voice = 0;
};

} // namespace

ClusteringDiarizationEngine::ClusteringDiarizationEngine()
    : ClusteringDiarizationEngine(Options{}) {}

ClusteringDiarizationEngine::ClusteringDiarizationEngine(Options options)
    : m_options(options) {}

DiarizationResult ClusteringDiarizationEngine::diarize(std::span<const float> samples) {
    return diarize([samples](const SampleSink& sink) { sink(samples); });
}

ClusteringDiarizationEngine::Frames ClusteringDiarizationEngine::frames(const SampleFeed& feed) {
    Cepstrum cepstrum;
    feed([&cepstrum](std::span<const float> buffer) { cepstrum.add(buffer); });
    return cepstrum.take();
}

DiarizationResult ClusteringDiarizationEngine::diarize(const SampleFeed& feed) {
    Frames analysed = frames(feed);
    std::deque<float>& features = analysed.features;
    const std::vector<bool> speech = speechFrames(analysed.loudness);
    const std::size_t frames = speech.size();
    const auto speechCount = static_cast<std::size_t>(std::count(speech.begin(), speech.end(), true));
    if (speechCount == 0) return {};

    // Standardise each coefficient over the speech of this recording.
    std::vector<double> mean(cepstra, 0);
    std::vector<double> deviation(cepstra, 0);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        if (!speech[frame]) continue;
        for (std::size_t k = 0; k < cepstra; ++k)
            mean[k] += features[frame * cepstra + k];
    }
    for (double& value : mean)
        value /= double(speechCount);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        if (!speech[frame]) continue;
        for (std::size_t k = 0; k < cepstra; ++k)
            deviation[k] += (features[frame * cepstra + k] - mean[k]) * (features[frame * cepstra + k] - mean[k]);
    }
    for (double& value : deviation)
        value = std::max(std::sqrt(value / double(speechCount)), 1e-6);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        for (std::size_t k = 0; k < cepstra; ++k) {
            float& value = features[frame * cepstra + k];
            value = static_cast<float>((value - mean[k]) / deviation[k]);
        }
    }

    const auto embedding = [&](std::size_t start, std::size_t end) {
        std::vector<float> sum(cepstra, 0);
        std::size_t count = 0;
        for (std::size_t frame = start; frame < end; ++frame) {
            if (!speech[frame]) continue;
            ++count;
            for (std::size_t k = 0; k < cepstra; ++k)
                sum[k] += features[frame * cepstra + k];
        }
        for (float& value : sum)
            value /= float(std::max<std::size_t>(count, 1));
        return std::make_pair(sum, count);
    };

    // Windows of speech; a long recording takes them further apart to bound the clustering.
    const std::size_t hop = std::max(windowHop, (frames + mostWindows - 1) / mostWindows);
    std::vector<Window> windows;
    for (std::size_t start = 0; start == 0 || start + windowFrames <= frames; start += hop) {
        const std::size_t end = std::min(frames, start + windowFrames);
        auto [vector, count] = embedding(start, end);
        if (count >= std::min(windowSpeech, speechCount)) windows.push_back({start, end, std::move(vector), 0});
        if (end == frames) break;
    }
    if (windows.empty()) windows.push_back({0, frames, embedding(0, frames).first, 0});

    std::vector<std::vector<float>> embeddings;
    for (const Window& window : windows)
        embeddings.push_back(window.embedding);
    const std::vector<int> clusters = AverageLinkage::cluster(embeddings, m_options.threshold);
    for (std::size_t index = 0; index < windows.size(); ++index)
        windows[index].voice = clusters[index];

    // Every speech frame takes the voice most of its windows have; the nearest window on a tie
    // or when none covers it.
    const auto labelFrames = [&] {
        std::vector<int> labels(frames, -1);
        std::size_t first = 0;
        for (std::size_t frame = 0; frame < frames; ++frame) {
            if (!speech[frame]) continue;
            while (first < windows.size() && windows[first].end <= frame)
                ++first;
            std::map<int, int> votes;
            for (std::size_t index = first; index < windows.size() && windows[index].start <= frame; ++index) {
                if (frame < windows[index].end) ++votes[windows[index].voice];
            }
            int best = -1;
            int bestVotes = 0;
            bool tie = false;
            for (const auto& [voice, count] : votes) {
                if (count > bestVotes) {
                    best = voice;
                    bestVotes = count;
                    tie = false;
                } else if (count == bestVotes) {
                    tie = true;
                }
            }
            if (best < 0 || tie) {
                const auto nearest =
                    std::min_element(windows.begin(), windows.end(), [&](const Window& a, const Window& b) {
                        return std::abs(a.center() - double(frame)) < std::abs(b.center() - double(frame));
                    });
                best = nearest->voice;
            }
            labels[frame] = best;
        }
        return labels;
    };

    // A voice with too little speech is taken for the nearest other voice.
    std::vector<int> labels = labelFrames();
    const auto smallest = static_cast<std::size_t>(m_options.smallestVoiceSeconds * sampleRate / frameHop);
    while (true) {
        std::map<int, std::size_t> amounts;
        for (int label : labels) {
            if (label >= 0) ++amounts[label];
        }
        for (const Window& window : windows)
            amounts.try_emplace(window.voice, 0);
        if (amounts.size() < 2) break;
        const auto least = std::min_element(amounts.begin(), amounts.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
        if (least->second >= smallest) break;
        std::map<int, std::vector<float>> centroids;
        std::map<int, int> sizes;
        for (const Window& window : windows) {
            auto& centroid = centroids.try_emplace(window.voice, std::vector<float>(cepstra, 0)).first->second;
            for (std::size_t k = 0; k < cepstra; ++k)
                centroid[k] += window.embedding[k];
            ++sizes[window.voice];
        }
        for (auto& [voice, centroid] : centroids) {
            for (float& value : centroid)
                value /= float(sizes[voice]);
        }
        int target = -1;
        double nearest = 0;
        for (const auto& [voice, centroid] : centroids) {
            if (voice == least->first) continue;
            const double d = distance(centroid, centroids[least->first]);
            if (target < 0 || d < nearest) {
                target = voice;
                nearest = d;
            }
        }
        for (Window& window : windows) {
            if (window.voice == least->first) window.voice = target;
        }
        labels = labelFrames();
    }

    // Runs of one voice; a short run between speech of another voice joins its longer neighbour.
    std::vector<Run> runs;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        if (labels[frame] < 0) continue;
        if (!runs.empty() && runs.back().end == frame && runs.back().voice == labels[frame]) {
            ++runs.back().end;
            continue;
        }
        runs.push_back({frame, frame + 1, labels[frame]});
    }
    const auto shortest = static_cast<std::size_t>(m_options.shortestTurnSeconds * sampleRate / frameHop);
    for (std::size_t index = 0; index < runs.size(); ++index) {
        Run& run = runs[index];
        if (run.end - run.start >= shortest) continue;
        const Run* before = index > 0 && runs[index - 1].end == run.start ? &runs[index - 1] : nullptr;
        const Run* after = index + 1 < runs.size() && runs[index + 1].start == run.end ? &runs[index + 1] : nullptr;
        if (before && after) {
            run.voice = (after->end - after->start > before->end - before->start) ? after->voice : before->voice;
        } else if (before) {
            run.voice = before->voice;
        } else if (after) {
            run.voice = after->voice;
        }
    }
    std::vector<Run> merged;
    for (const Run& run : runs) {
        if (!merged.empty() && merged.back().end == run.start && merged.back().voice == run.voice) {
            merged.back().end = run.end;
            continue;
        }
        merged.push_back(run);
    }

    std::map<int, int> numbers;
    DiarizationResult result;
    const double duration = double(analysed.sampleCount) / sampleRate;
    for (const Run& run : merged) {
        const int number = numbers.try_emplace(run.voice, static_cast<int>(numbers.size()) + 1).first->second;
        const double start = double(run.start * frameHop) / sampleRate;
        const double end = std::min(duration, double((run.end - 1) * frameHop + frameLength) / sampleRate);
        result.segments.push_back({static_cast<float>(start), static_cast<float>(end), number});
    }
    return result;
}

std::shared_ptr<DiarizationEngine> ClusteringDiarizationEngineFactory::make(const DiarizationConfiguration&) {
    return std::make_shared<ClusteringDiarizationEngine>();
}

} // namespace tovrin
