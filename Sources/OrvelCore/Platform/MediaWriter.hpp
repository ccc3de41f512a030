#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvelCore/Platform/AudioBuffer.hpp"
#include "OrvelCore/Platform/VideoFrame.hpp"

namespace tovrin {

enum class MediaContainer {
    mpeg4, // H.264 video and AAC audio tracks (a screen recording)
    m4a,   // AAC audio only (an audio recording)
};

struct VideoTrackSettings {
    int width = 1920; // the size written; pictures of another size are scaled to it
    int height = 1080;
    int framesPerSecond = 30;
    std::string preset = "ultrafast";
};

struct AudioTrackSettings {
    AudioFormat format; // what `writeAudio` receives for this track
    int bitRate = 128000;
};

struct MediaWriterSettings {
    std::filesystem::path file; // created new, owner-only; never through a symbolic link
    MediaContainer container = MediaContainer::mpeg4;
    std::optional<VideoTrackSettings> video;
    std::vector<AudioTrackSettings> audio; // in track order
};

class MediaWriterError final : public std::runtime_error {
public:
    enum class Case { cannotCreate, encoderMissing, writeFailed };
    // `systemError` is the errno value behind the failure (ENOSPC for a full disk), 0 when none.
    MediaWriterError(Case errorCase, const std::string& detail, int systemError = 0)
        : std::runtime_error(detail)
        , m_case(errorCase)
        , m_systemError(systemError) {}
    Case errorCase() const { return m_case; }
    int systemError() const { return m_systemError; }

private:
    Case m_case;
    int m_systemError;
};

// Encodes and writes one media file. The file is written in fragments as it goes, so that a
// file cut short by a crash or a power loss can still be read up to its last fragment.
//
// Threading: `writeVideo` is called from one thread at a time, and `writeAudio` for one
// track from one thread at a time; different tracks may be written from different threads at
// once. `finish` is called once, after every writer has returned, and no write follows it.
// Write errors are thrown as MediaWriterError::writeFailed.
class MediaWriter {
public:
    virtual ~MediaWriter() = default;

    // Writes one picture at `seconds` from the start of the file. Returns false when the
    // picture was not taken: a picture already holds that frame slot, or the encoder is too
    // far behind. The picture is converted before the call returns (so its memory may be
    // reused at once) and encoded on the writer's own thread.
    virtual bool writeVideo(const VideoFrame& frame, double seconds) = 0;

    // Appends audio to a track, starting at `seconds`. Later runs continue where the track
    // ends; a run that starts well after the end is preceded by silence, so the tracks keep
    // their time.
    virtual void writeAudio(std::size_t track, std::span<const float> interleaved, double seconds) = 0;

    // Writes what the encoders still hold and closes the file.
    virtual void finish() = 0;
};

// Makes writers; callable from any thread. Throws MediaWriterError.
class MediaWriterFactory {
public:
    virtual ~MediaWriterFactory() = default;
    virtual std::unique_ptr<MediaWriter> create(const MediaWriterSettings& settings) = 0;
};

} // namespace tovrin
