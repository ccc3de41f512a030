#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Theme/AudioPeaks.hpp"

namespace tovrin {

class MainQueue;
class MediaReader;

// The one place that hands out waveform peaks: from memory while the audio file is
// unchanged, else from its current waveform.json, else by decoding the audio again (off the
// main thread) and saving the result. Callers asking for a file while it is being read
// share that read. Main thread only; the composition root makes the one store.
class AudioPeaksStore {
public:
    using Completion = std::function<void(std::optional<AudioPeaks>)>;

    AudioPeaksStore(MainQueue& mainQueue, MediaReader& reader);
    ~AudioPeaksStore();
    AudioPeaksStore(const AudioPeaksStore&) = delete;
    AudioPeaksStore& operator=(const AudioPeaksStore&) = delete;

    // Calls `completion` on the main queue with the peaks of `audioFile`, or none when it
    // is not an absolute path or its sound cannot be read. Nothing failed is remembered.
    void peaks(const std::filesystem::path& audioFile, Completion completion);

private:
    void finish(const std::filesystem::path& audioFile, std::optional<AudioPeaks> result);

    MainQueue& m_mainQueue;
    MediaReader& m_reader;
    std::map<std::filesystem::path, AudioPeaks> m_memory;
    std::map<std::filesystem::path, std::vector<Completion>> m_reading;
    std::shared_ptr<void> m_alive = std::make_shared<int>(0);
    SerialQueue m_decoding{"tovrin.audio-peaks"};
};

} // namespace tovrin
