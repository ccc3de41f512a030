#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace tovrin {

class MediaReaderError final : public std::runtime_error {
public:
    enum class Case { cannotOpen, noSuchTrack, cannotDecode, readFailed };
    MediaReaderError(Case errorCase, const std::string& detail)
        : std::runtime_error(detail)
        , m_case(errorCase) {}
    Case errorCase() const { return m_case; }

private:
    Case m_case;
};

// Reads what a recording's media file (an MPEG-4 screen recording, an M4A audio recording
// or a WAV file) holds: its length and tracks, its sound as mono float at a chosen rate, and
// pictures at given moments. Files of any other container, playlists and anything that
// would make the reader open other files or addresses are refused as cannotOpen. A file cut short (by a crash or a power loss) is read up to where it ends.
// Every operation opens the file itself and blocks until it is done; calls may run on any
// thread, also several at once. Failures are thrown as MediaReaderError.
class MediaReader {
public:
    struct Info {
        std::optional<double> duration; // seconds from the first to the last moment the tracks hold
        int width = 0;                  // of the first video track; 0 without one
        int height = 0;
        std::vector<int> audioChannels; // one entry per audio track in file order; 1 when unknown
        // Seconds of media the longest audio or video track holds, its packets' lengths added up
        // whatever their times say: a track whose times jump far ahead still holds only this.
        std::optional<double> longestTrack;
    };

    // 8-bit RGBA pixels, rows from the top, `width * 4` bytes per row.
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> pixels;
    };

    // What of a file really decodes, whatever its header or packets claim.
    struct Decoded {
        std::int64_t videoFrames = 0;  // pictures of the first video track
        std::int64_t audioSamples = 0; // samples (per channel) of every audio track
        double end = 0;                // seconds: where the last decoded picture or sample ends
    };

    // One buffer of decoded sound and the moment of its first sample in seconds from the
    // start of the file, when the file says.
    using AudioBuffer = std::function<void(std::span<const float> samples, std::optional<double> time)>;
    using PictureHandler = std::function<void(double time, const Picture& picture)>;

    virtual ~MediaReader() = default;

    // The length and tracks; the length is measured over what the file really holds.
    virtual Info probe(const std::filesystem::path& file) = 0;

    // Decodes the whole file and counts what comes out: slow (the whole file is decoded), for
    // telling a file that plays from one that only looks like it would. A stop requested on
    // `stop` ends the read with MediaReaderError::readFailed.
    virtual Decoded decodeAll(const std::filesystem::path& file, std::stop_token stop = {}) = 0;

    // The number of audio tracks, read from the file's header alone.
    virtual std::size_t audioTrackCount(const std::filesystem::path& file) = 0;

    // The rate of the sound the speech engines take.
    static constexpr int speechSampleRate = 16000;

    // Decodes the audio track `track` (counted among the audio tracks) to mono float at
    // `sampleRate` samples a second and hands out the buffers in order.
    virtual void readAudio(const std::filesystem::path& file, std::size_t track, int sampleRate,
                           const AudioBuffer& onBuffer) = 0;

    // For each of `times` (seconds, ascending) the picture of the first video track shown
    // within `tolerance` of it, handed out with the requested time; a time without such a
    // picture is skipped. A file without video gives nothing.
    virtual void readPictures(const std::filesystem::path& file, std::span<const double> times, double tolerance,
                              const PictureHandler& onPicture) = 0;

    // The same for MPEG-4 media read from the address `url` (https, or http to this computer).
    // Readers that do not stream fail with cannotOpen.
    virtual void readStreamPictures(const std::string& url, std::span<const double> times, double tolerance,
                                    const PictureHandler& onPicture) {
        (void)url;
        (void)times;
        (void)tolerance;
        (void)onPicture;
        throw MediaReaderError(MediaReaderError::Case::cannotOpen, "this reader does not stream");
    }
};

} // namespace tovrin
