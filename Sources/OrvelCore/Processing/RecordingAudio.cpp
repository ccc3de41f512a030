#include "OrvelCore/Processing/RecordingAudio.hpp"

#include <algorithm>
#include <cmath>

namespace tovrin {
namespace {

class FileSpeechAudio final : public SpeechAudio {
public:
    FileSpeechAudio(MediaReader& reader, std::filesystem::path file)
        : m_reader(reader)
        , m_file(std::move(file)) {}

    void read(const Buffer& onBuffer) override {
        const std::size_t tracks = m_reader.audioTrackCount(m_file);
        if (tracks == 0) return;
        if (tracks > 1) {
            // The mix is made once and kept for the passes after the first.
            if (!m_mixed) m_mixed = RecordingAudio(m_reader).samples(m_file);
            if (!m_mixed->empty()) onBuffer(*m_mixed);
            return;
        }
        // The reader has no way to stop early: a pass that has enough leaves it by throwing.
        struct Enough {};
        try {
            m_reader.readAudio(m_file, 0, MediaReader::speechSampleRate,
                               [&onBuffer](std::span<const float> buffer, std::optional<double>) {
                                   if (!onBuffer(buffer)) throw Enough{};
                               });
        } catch (const Enough&) {
        }
    }

private:
    MediaReader& m_reader;
    std::filesystem::path m_file;
    std::optional<std::vector<float>> m_mixed;
};

} // namespace

void RecordingAudio::append(std::vector<float>& gathered, std::span<const float> buffer, std::optional<double> time,
                            bool align) {
    if (align && time && std::isfinite(*time)) {
        const double rounded = std::round(*time * sampleRate); // halves away from zero
        const auto target = static_cast<std::size_t>(std::max(0.0, rounded));
        if (gathered.size() + alignmentSlack < target) {
            gathered.resize(target, 0.0f);
        } else if (target + alignmentSlack < gathered.size()) {
            gathered.resize(target);
        }
    }
    gathered.insert(gathered.end(), buffer.begin(), buffer.end());
}

std::vector<float> RecordingAudio::read(const std::filesystem::path& file, std::size_t track, bool align) const {
    std::vector<float> gathered;
    m_reader.readAudio(file, track, MediaReader::speechSampleRate, [&](std::span<const float> buffer, std::optional<double> time) {
        append(gathered, buffer, time, align);
    });
    return gathered;
}

std::vector<float> RecordingAudio::samples(const std::filesystem::path& file) const {
    const std::size_t tracks = m_reader.audioTrackCount(file);
    if (tracks == 0) return {};
    if (tracks == 1) return read(file, 0, false);
    // Several tracks play at once: each on the recording's timeline, then added together.
    std::vector<float> mixed;
    for (const std::vector<float>& track : trackSamples(file)) {
        if (mixed.size() < track.size()) mixed.resize(track.size(), 0.0f);
        for (std::size_t index = 0; index < track.size(); ++index)
            mixed[index] += track[index];
    }
    return mixed;
}

std::unique_ptr<SpeechAudio> RecordingAudio::speechAudio(const std::filesystem::path& file) const {
    return std::make_unique<FileSpeechAudio>(m_reader, file);
}

std::vector<std::vector<float>> RecordingAudio::trackSamples(const std::filesystem::path& file) const {
    const std::size_t tracks = m_reader.audioTrackCount(file);
    std::vector<std::vector<float>> result;
    for (std::size_t track = 0; track < tracks; ++track)
        result.push_back(read(file, track, true));
    return result;
}

} // namespace tovrin
