#include "OrvelCore/Theme/AudioPeaksStore.hpp"

#include <exception>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Platform/MediaReader.hpp"

namespace tovrin {

AudioPeaksStore::AudioPeaksStore(MainQueue& mainQueue, MediaReader& reader)
    : m_mainQueue(mainQueue)
    , m_reader(reader) {}

AudioPeaksStore::~AudioPeaksStore() { m_alive.reset(); }

void AudioPeaksStore::peaks(const std::filesystem::path& audioFile, Completion completion) {
    const auto answer = [this, &completion](std::optional<AudioPeaks> result) {
        m_mainQueue.post([completion = std::move(completion), result = std::move(result)] { completion(result); });
    };
    if (!audioFile.is_absolute()) return answer(std::nullopt);
    const std::string stampNow = AudioPeaks::stamp(audioFile);
    if (const auto found = m_memory.find(audioFile); found != m_memory.end() && found->second.source == stampNow)
        return answer(found->second);
    if (const auto running = m_reading.find(audioFile); running != m_reading.end()) {
        running->second.push_back(std::move(completion));
        return;
    }
    m_reading[audioFile].push_back(std::move(completion));

    // The current waveform.json, read here on the main thread: it is small.
    if (auto stored = AudioPeaks::stored(audioFile); stored && stored->source == stampNow) {
        m_mainQueue.post([this, alive = std::weak_ptr(m_alive), audioFile, peaks = std::move(*stored)]() mutable {
            if (!alive.expired()) finish(audioFile, std::move(peaks));
        });
        return;
    }
    m_decoding.post([this, alive = std::weak_ptr(m_alive), audioFile] {
        std::optional<AudioPeaks> result;
        try {
            result = AudioPeaks::read(m_reader, audioFile);
            result->save(audioFile);
        } catch (const std::exception&) {
            result.reset(); // no peaks for a file without readable sound; the next ask tries again
        }
        m_mainQueue.post([this, alive, audioFile, result = std::move(result)]() mutable {
            if (!alive.expired()) finish(audioFile, std::move(result));
        });
    });
}

void AudioPeaksStore::finish(const std::filesystem::path& audioFile, std::optional<AudioPeaks> result) {
    auto waiting = std::move(m_reading[audioFile]);
    m_reading.erase(audioFile);
    if (result) m_memory.insert_or_assign(audioFile, *result);
    for (auto& completion : waiting) completion(result);
}

} // namespace tovrin
