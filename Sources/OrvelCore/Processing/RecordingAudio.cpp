#include "OrvelCore/Processing/RecordingAudio.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {
namespace {

// The sample a buffer's time puts it at; none without a usable time.
std::optional<std::size_t> timelineSample(std::optional<double> time) {
    if (!time || !std::isfinite(*time)) return std::nullopt;
    const double rounded = std::round(*time * RecordingAudio::sampleRate); // halves away from zero
    return static_cast<std::size_t>(std::max(0.0, rounded));
}

// A file's track is read several times (the transcript, the speakers, the waveform); its gap is
// one cause, worth one line in the log, not one per read.
bool firstGapOf(const std::filesystem::path& file, std::size_t track) {
    static std::mutex mutex;
    static std::set<std::string> logged;
    const std::lock_guard lock(mutex);
    return logged.insert(file.string() + '\n' + std::to_string(track)).second;
}

// A time past what the recording holds cannot be a place on its timeline: a track whose
// times jump hours ahead of its sound would otherwise be padded with hours of silence. Such a
// time is dropped (the buffer follows on from the last one), and the first of the file's
// track is logged.
class TimelineBound {
public:
    TimelineBound(MediaReader& reader, const std::filesystem::path& file, std::size_t track)
        : m_reader(reader)
        , m_file(file)
        , m_track(track) {}

    // The buffer's time, or none where it lies past the recording; `end` is where the track's
    // samples so far end on the timeline. The file is probed only at the first gap.
    std::optional<double> time(std::optional<double> time, std::size_t end) {
        const auto at = timelineSample(time);
        if (!at || *at <= end + RecordingAudio::alignmentSlack) return time;
        const std::optional<std::size_t> limit = recordingEnd();
        if (!limit || *at <= *limit) return time;
        if (!m_logged) {
            m_logged = true;
            if (firstGapOf(m_file, m_track))
                Log::warning("recording audio: track " + std::to_string(m_track + 1) + " jumps to " +
                             std::to_string(*at / RecordingAudio::sampleRate) + " s, past the " +
                             std::to_string(*limit / RecordingAudio::sampleRate) +
                             " s the recording holds; the gap is not filled");
        }
        return std::nullopt;
    }

private:
    std::optional<std::size_t> recordingEnd() {
        if (m_probed) return m_end;
        m_probed = true;
        std::optional<double> longest;
        try {
            longest = m_reader.probe(m_file).longestTrack;
        } catch (const MediaReaderError&) {
            // the read itself reports a file that cannot be opened
        }
        if (longest && std::isfinite(*longest) && *longest >= 0)
            m_end = static_cast<std::size_t>(std::min(*longest + allowance, 1e9) * RecordingAudio::sampleRate);
        return m_end;
    }

    static constexpr double allowance = 2.0; // seconds: packets' lengths and times round apart
    MediaReader& m_reader;
    const std::filesystem::path& m_file;
    std::size_t m_track;
    bool m_probed = false;
    std::optional<std::size_t> m_end; // in samples
    bool m_logged = false;
};

// The reader has no way to stop early: a read that has enough leaves it by throwing this.
struct Enough {};

// One track laid on the recording's timeline, decoded on a thread of its own a little ahead
// of the mix that takes it, as `readTrack` hands it out.
class TimelineTrack {
public:
    TimelineTrack(const RecordingAudio& audio, const std::filesystem::path& file, std::size_t track,
                  std::size_t block)
        : m_block(block)
        , m_thread([this, &audio, file, track] { decode(audio, file, track); }) {}

    ~TimelineTrack() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // The next samples, `m_block` of them unless the track has ended; rethrows the read's
    // failure.
    std::vector<float> take() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_ended || m_pending.size() >= m_block; });
        if (m_failure) std::rethrow_exception(m_failure);
        const std::size_t count = std::min(m_block, m_pending.size());
        std::vector<float> taken(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(count));
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(count));
        lock.unlock();
        m_changed.notify_all();
        return taken;
    }

private:
    void decode(const RecordingAudio& audio, const std::filesystem::path& file, std::size_t track) {
        std::exception_ptr failure;
        try {
            audio.readTrack(file, track, [this](std::span<const float> samples) {
                std::unique_lock lock(m_mutex);
                m_pending.insert(m_pending.end(), samples.begin(), samples.end());
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return m_stopping || m_pending.size() < 2 * m_block; });
                if (m_stopping) throw Enough{};
            });
        } catch (const Enough&) {
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(m_mutex);
            m_ended = true;
            m_failure = failure;
        }
        m_changed.notify_all();
    }

    const std::size_t m_block;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<float> m_pending; // handed out, not yet taken
    bool m_ended = false;
    bool m_stopping = false;
    std::exception_ptr m_failure;
    std::thread m_thread; // last: it starts once the rest is made
};

class FileSpeechAudio final : public SpeechAudio {
public:
    FileSpeechAudio(MediaReader& reader, std::filesystem::path file)
        : m_reader(reader)
        , m_audio(reader)
        , m_file(std::move(file)) {}

    void read(const Buffer& onBuffer) override {
        const std::size_t tracks = m_reader.audioTrackCount(m_file);
        if (tracks == 0) return;
        if (tracks == 1) {
            try {
                m_reader.readAudio(m_file, 0, MediaReader::speechSampleRate,
                                   [&onBuffer](std::span<const float> buffer, std::optional<double>) {
                                       if (!onBuffer(buffer)) throw Enough{};
                                   });
            } catch (const Enough&) {
            }
            return;
        }
        // Several tracks play at once: each is decoded beside the others and added in, a block
        // at a time, in the order and to the length the whole mix has.
        constexpr std::size_t block = RecordingAudio::sampleRate; // 1 s
        std::vector<std::unique_ptr<TimelineTrack>> timeline;
        for (std::size_t track = 0; track < tracks; ++track)
            timeline.push_back(std::make_unique<TimelineTrack>(m_audio, m_file, track, block));
        std::vector<float> mixed;
        for (;;) {
            mixed.clear();
            for (const auto& track : timeline) {
                const std::vector<float> taken = track->take();
                if (mixed.size() < taken.size()) mixed.resize(taken.size(), 0.0f);
                for (std::size_t index = 0; index < taken.size(); ++index)
                    mixed[index] += taken[index];
            }
            if (mixed.empty() || !onBuffer(mixed)) return;
        }
    }

private:
    MediaReader& m_reader;
    RecordingAudio m_audio;
    std::filesystem::path m_file;
};

} // namespace

void RecordingAudio::append(std::vector<float>& gathered, std::span<const float> buffer, std::optional<double> time,
                            bool align, std::size_t handedOut) {
    if (const auto at = timelineSample(time); align && at) {
        const std::size_t target = *at;
        const std::size_t end = handedOut + gathered.size();
        if (end + alignmentSlack < target) {
            gathered.resize(target - handedOut, 0.0f);
        } else if (target + alignmentSlack < end) {
            gathered.resize(std::max(target, handedOut) - handedOut);
        }
    }
    gathered.insert(gathered.end(), buffer.begin(), buffer.end());
}

std::vector<float> RecordingAudio::read(const std::filesystem::path& file, std::size_t track, bool align) const {
    std::vector<float> gathered;
    std::optional<TimelineBound> bound;
    if (align) bound.emplace(m_reader, file, track);
    m_reader.readAudio(file, track, MediaReader::speechSampleRate, [&](std::span<const float> buffer, std::optional<double> time) {
        append(gathered, buffer, bound ? bound->time(time, gathered.size()) : time, align);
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

void RecordingAudio::readTrack(const std::filesystem::path& file, std::size_t track, const SampleSink& sink) const {
    // Samples within a second of the decoded end may still be cut back by the next buffer's
    // time; those behind that are handed out.
    constexpr std::size_t settling = sampleRate; // 1 s
    std::vector<float> pending;
    std::size_t handedOut = 0;
    TimelineBound bound(m_reader, file, track);
    m_reader.readAudio(file, track, MediaReader::speechSampleRate,
                       [&](std::span<const float> buffer, std::optional<double> bufferTime) {
                           // A gap is handed out as silence a second at a time, up to what the
                           // recording holds.
                           const std::optional<double> time =
                               bound.time(bufferTime, handedOut + pending.size());
                           const auto at = timelineSample(time);
                           if (at && handedOut + pending.size() + alignmentSlack < *at) {
                               if (!pending.empty()) sink(pending);
                               handedOut += pending.size();
                               pending.clear();
                               const std::vector<float> silence(settling, 0.0f);
                               for (; handedOut < *at; handedOut += std::min(settling, *at - handedOut))
                                   sink(std::span<const float>(silence).first(std::min(settling, *at - handedOut)));
                           }
                           append(pending, buffer, time, true, handedOut);
                           if (pending.size() < 2 * settling) return;
                           const std::size_t settled = pending.size() - settling;
                           sink(std::span<const float>(pending.data(), settled));
                           pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(settled));
                           handedOut += settled;
                       });
    if (!pending.empty()) sink(pending);
}

std::vector<std::vector<float>> RecordingAudio::trackSamples(const std::filesystem::path& file) const {
    const std::size_t tracks = m_reader.audioTrackCount(file);
    std::vector<std::vector<float>> result;
    for (std::size_t track = 0; track < tracks; ++track)
        result.push_back(read(file, track, true));
    return result;
}

} // namespace tovrin
