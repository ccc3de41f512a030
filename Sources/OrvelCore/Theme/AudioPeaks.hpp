#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

class MediaReader;

// The waveform of an audio file: one byte per tenth of a second of its sound (decoded to
// 8000 Hz mono), from 0 (−48 dBFS or quieter) to 255 (0 dBFS), linear in decibels between.
// Kept beside the audio file as "waveform.json" (compact JSON: version, duration, peaks in
// Base64, source), current while the file's size and modification time match `source`.
struct AudioPeaks {
    static constexpr int currentVersion = 1;
    static constexpr int sampleRate = 8000;
    static constexpr std::size_t samplesPerPeak = 800;

    int version = currentVersion;
    double duration = 0; // seconds, as the file reported when the peaks were read
    std::vector<std::uint8_t> peaks;
    std::string source; // the audio file's stamp at the start of the read

    bool operator==(const AudioPeaks&) const = default;

    class PeaksError final : public std::runtime_error {
    public:
        enum class Case { noAudio };
        explicit PeaksError(Case errorCase)
            : std::runtime_error("the file has no audio")
            , m_case(errorCase) {}
        Case errorCase() const { return m_case; }

    private:
        Case m_case;
    };

    // The byte of a run whose largest absolute sample is `largest`.
    static std::uint8_t peakByte(float largest);

    // Decodes `audioFile`'s first audio track at 8000 Hz mono and makes fresh peaks. Blocks;
    // throws PeaksError (no audio track) or the reader's MediaReaderError.
    static AudioPeaks read(MediaReader& reader, const std::filesystem::path& audioFile);

    // "<size>:<seconds of the last change>", "0" and "?" standing for what cannot be read.
    static std::string stamp(const std::filesystem::path& audioFile);

    // The waveform.json beside `audioFile`.
    static std::filesystem::path waveformFile(const std::filesystem::path& audioFile);
    // Writes it atomically; a failure is dropped.
    void save(const std::filesystem::path& audioFile) const;
    // The peaks the waveform.json beside `audioFile` holds, when it decodes and is of this
    // version (its stamp is not checked here). None for a link, a folder or a huge file.
    static std::optional<AudioPeaks> stored(const std::filesystem::path& audioFile);

    std::string encoded() const;
    static std::optional<AudioPeaks> decoded(std::string_view json);

    // Each byte as a fraction of 255.
    std::vector<float> fractions() const;

    // `count` bar heights for the window from `start` to `end` seconds of `values` (peak
    // fractions, `rate` per second): the mean of each bin, scaled so the loudest bin is 1
    // and squared.
    static std::vector<float> levels(std::span<const float> values, int count, double start, double end, double rate);
};

} // namespace tovrin
