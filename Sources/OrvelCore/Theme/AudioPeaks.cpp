#include "OrvelCore/Theme/AudioPeaks.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "OrvelCore/Foundation/Base64.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/JsonParsing.hpp"
#include "OrvelCore/Platform/MediaReader.hpp"

namespace tovrin {
namespace {

// More than a hundred hours of peaks: not ours.
constexpr std::uintmax_t largestWaveformFile = 8u << 20;

// Room for the peaks of `duration` seconds, or none when the duration makes no sense.
std::size_t reservation(std::optional<double> duration) {
    if (!duration || !std::isfinite(*duration) || *duration < 0 || *duration > 1e6) return 0;
    return static_cast<std::size_t>(*duration * 10) + 1;
}

} // namespace

std::uint8_t AudioPeaks::peakByte(float largest) {
    if (!(largest > 0.0f)) return 0;
    const float level = (20.0f * std::log10(std::min(largest, 1.0f)) + 48.0f) / 48.0f;
    if (level < 0.0f) return 0;
    return static_cast<std::uint8_t>(std::lround(std::min(level, 1.0f) * 255.0f));
}

AudioPeaks AudioPeaks::read(MediaReader& reader, const std::filesystem::path& audioFile) {
    const MediaReader::Info info = reader.probe(audioFile);
    if (info.audioChannels.empty()) throw PeaksError(PeaksError::Case::noAudio);
    AudioPeaks result;
    result.duration = info.duration.value_or(0);
    result.source = stamp(audioFile);
    result.peaks.reserve(reservation(info.duration));

    std::size_t run = 0;
    float largest = 0;
    reader.readAudio(audioFile, 0, sampleRate, [&](std::span<const float> samples, std::optional<double>) {
        for (const float sample : samples) {
            const float magnitude = std::fabs(sample);
            if (magnitude > largest) largest = magnitude; // a NaN never raises it
            if (++run == samplesPerPeak) {
                result.peaks.push_back(peakByte(largest));
                run = 0;
                largest = 0;
            }
        }
    });
    if (run > 0) result.peaks.push_back(peakByte(largest));
    return result;
}

std::string AudioPeaks::stamp(const std::filesystem::path& audioFile) {
    struct stat status {};
    if (::stat(audioFile.c_str(), &status) != 0) return "0:?";
    return std::to_string(static_cast<long long>(status.st_size)) + ":" +
           std::to_string(static_cast<long long>(status.st_mtim.tv_sec));
}

std::filesystem::path AudioPeaks::waveformFile(const std::filesystem::path& audioFile) {
    return audioFile.parent_path() / "waveform.json";
}

std::string AudioPeaks::encoded() const {
    OrderedJson value;
    value["version"] = version;
    value["duration"] = duration;
    value["peaks"] = encodeBase64(std::string_view(reinterpret_cast<const char*>(peaks.data()), peaks.size()));
    value["source"] = source;
    return writeJson(value, JsonFormat::compact());
}

std::optional<AudioPeaks> AudioPeaks::decoded(std::string_view json) {
    const Json value = json::parseOrDiscarded(json);
    if (!value.is_object()) return std::nullopt;
    const auto version = value.find("version");
    const auto duration = value.find("duration");
    const auto peaks = value.find("peaks");
    const auto source = value.find("source");
    if (version == value.end() || !version->is_number_integer()) return std::nullopt;
    if (duration == value.end() || !duration->is_number()) return std::nullopt;
    if (peaks == value.end() || !peaks->is_string()) return std::nullopt;
    if (source == value.end() || !source->is_string()) return std::nullopt;
    const auto bytes = decodeStandardBase64(peaks->get_ref<const std::string&>());
    if (!bytes) return std::nullopt;
    AudioPeaks result;
    const auto number = version->get<long long>();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return std::nullopt;
    result.version = static_cast<int>(number);
    result.duration = duration->get<double>();
    result.peaks.assign(bytes->begin(), bytes->end());
    result.source = source->get<std::string>();
    return result;
}

void AudioPeaks::save(const std::filesystem::path& audioFile) const {
    try {
        writeFileAtomically(waveformFile(audioFile), encoded(), 0600);
    } catch (const std::exception&) {
        // The peaks are handed out all the same; the next opening reads the audio again.
    }
}

std::optional<AudioPeaks> AudioPeaks::stored(const std::filesystem::path& audioFile) {
    const std::filesystem::path file = waveformFile(audioFile);
    std::error_code error;
    const auto status = std::filesystem::symlink_status(file, error);
    if (error || status.type() != std::filesystem::file_type::regular) return std::nullopt;
    const auto size = std::filesystem::file_size(file, error);
    if (error || size > largestWaveformFile) return std::nullopt;
    std::optional<std::string> bytes;
    try {
        bytes = readFile(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!bytes) return std::nullopt;
    auto peaks = decoded(*bytes);
    if (!peaks || peaks->version != currentVersion) return std::nullopt;
    return peaks;
}

std::vector<float> AudioPeaks::fractions() const {
    std::vector<float> values;
    values.reserve(peaks.size());
    for (const std::uint8_t peak : peaks) values.push_back(static_cast<float>(peak) / 255.0f);
    return values;
}

std::vector<float> AudioPeaks::levels(std::span<const float> values, int count, double start, double end,
                                      double rate) {
    if (count < 1) return {};
    double span = end - start;
    if (!(span > 1 / rate)) span = 1 / rate;
    std::vector<float> bins(static_cast<std::size_t>(count), 0.0f);
    const double available = static_cast<double>(values.size());
    for (int bin = 0; bin < count; ++bin) {
        const double low = std::floor(rate * (start + span * bin / count));
        const double high = std::ceil(rate * (start + span * (bin + 1) / count));
        const double from = std::max(low, 0.0);
        const double to = std::min(std::max(high, from + 1), available);
        if (!(from < to)) continue;
        float sum = 0;
        const auto first = static_cast<std::size_t>(from);
        const auto last = static_cast<std::size_t>(to);
        for (std::size_t index = first; index < last; ++index) sum += values[index];
        bins[static_cast<std::size_t>(bin)] = sum / static_cast<float>(last - first);
    }
    float loudest = bins.front();
    for (const float value : bins)
        if (loudest < value) loudest = value;
    if (!(loudest > 0)) return bins;
    for (float& value : bins) {
        const float scaled = value / loudest;
        value = scaled * scaled;
    }
    return bins;
}

} // namespace tovrin
