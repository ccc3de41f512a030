#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "OrvelCore/Platform/DiarizationEngine.hpp"
#include "OrvelCore/Platform/MediaReader.hpp"
#include "OrvelCore/Platform/SpeechEngine.hpp"

namespace tovrin {

// The sound of a recording's media file as 32-bit float samples, one channel, 16,000 per
// second: all tracks mixed for transcription, or one array per track laid on the recording's
// timeline for telling the speakers apart. The whole recording is held in memory (64,000
// bytes per second per array). Blocks; callable from any thread; keeps no state beyond the
// reader it is given. Failures are the reader's errors, and nothing gathered is returned.
class RecordingAudio {
public:
    static constexpr int sampleRate = 16000;
    // Buffers within this many samples of the gathered end are appended as they are.
    static constexpr std::size_t alignmentSlack = 80;

    explicit RecordingAudio(MediaReader& reader)
        : m_reader(reader) {}

    // Every audio track mixed into one array; empty without audio tracks. One track is read
    // as delivered; several are laid on the timeline and added together.
    std::vector<float> samples(const std::filesystem::path& file) const;

    // One array per audio track, in the file's order; sample i of each stands for i / 16,000
    // seconds into the recording. Empty without audio tracks. A buffer whose time lies past what
    // the longest track holds (the reader's `longestTrack`) follows on from the one before
    // instead: a damaged timeline costs no more than the sound it holds.
    std::vector<std::vector<float>> trackSamples(const std::filesystem::path& file) const;

    // One of those arrays handed to `sink` a buffer at a time, holding about a second of it:
    // the same samples unless a buffer's time reaches back more than a second behind what was
    // handed out, which then is not cut back. Throws the reader's error.
    void readTrack(const std::filesystem::path& file, std::size_t track, const SampleSink& sink) const;

    // The same mix as `samples` as speech audio, for transcribing long recordings: the file is
    // decoded again at each pass, so a pass holds a buffer at a time (one second of each track
    // when several are mixed, each decoded on a thread of its own) rather than the recording.
    // The reader must outlive it; one pass at a time.
    std::unique_ptr<SpeechAudio> speechAudio(const std::filesystem::path& file) const;

    // Appends one buffer. With `align` and a time, a gap of more than 80 samples before the
    // buffer becomes silence and an overlap of more than 80 samples is cut back first. When the
    // first `handedOut` samples of the track are no longer in `gathered`, times count from the
    // track's start all the same, and a cut back stops where `gathered` begins.
    static void append(std::vector<float>& gathered, std::span<const float> buffer, std::optional<double> time,
                       bool align, std::size_t handedOut = 0);

private:
    std::vector<float> read(const std::filesystem::path& file, std::size_t track, bool align) const;

    MediaReader& m_reader;
};

} // namespace tovrin
