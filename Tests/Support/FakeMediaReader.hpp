#pragma once

#include <atomic>

#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "OrvelCore/Platform/MediaReader.hpp"

namespace tovrin {

// A media reader over files described in memory: their probe, their audio tracks as
// buffers with times, and their pictures. A track can be made to fail after some buffers, a
// file to be unreadable.
class FakeMediaReader final : public MediaReader {
public:
    struct Buffer {
        std::vector<float> samples;
        std::optional<double> time;
    };
    struct Track {
        std::vector<Buffer> buffers;
        std::optional<std::size_t> failAfter; // buffers handed out before the read fails
    };
    struct File {
        std::optional<Info> info; // none: probing fails
        std::vector<Track> audio;
        std::map<double, Picture> pictures; // by the moment they are shown
        bool unreadable = false;
        std::optional<Decoded> decoded; // none: one picture (with video) and one sample, to the end
    };

    std::map<std::filesystem::path, File> files;
    std::atomic<int> audioReads{0};       // calls of readAudio
    std::atomic<int> lastSampleRate{0};   // the rate the last of them asked for

    Info probe(const std::filesystem::path& file) override {
        const File& found = lookup(file);
        if (!found.info) throw MediaReaderError(MediaReaderError::Case::cannotOpen, "cannot probe");
        return *found.info;
    }
    Decoded decodeAll(const std::filesystem::path& file, std::stop_token = {}) override {
        const File& found = lookup(file);
        if (found.decoded) return *found.decoded;
        const Info info = probe(file);
        return {.videoFrames = info.width > 0 ? 1 : 0,
                .audioSamples = info.audioChannels.empty() ? 0 : 1,
                .end = info.duration.value_or(0)};
    }
    std::size_t audioTrackCount(const std::filesystem::path& file) override { return lookup(file).audio.size(); }
    void readAudio(const std::filesystem::path& file, std::size_t track, int sampleRate,
                   const AudioBuffer& onBuffer) override {
        const File& found = lookup(file);
        ++audioReads;
        lastSampleRate = sampleRate;
        if (track >= found.audio.size()) throw MediaReaderError(MediaReaderError::Case::noSuchTrack, "no such track");
        const Track& read = found.audio[track];
        for (std::size_t index = 0; index < read.buffers.size(); ++index) {
            if (read.failAfter && index == *read.failAfter)
                throw MediaReaderError(MediaReaderError::Case::readFailed, "the read failed");
            onBuffer(read.buffers[index].samples, read.buffers[index].time);
        }
        if (read.failAfter && *read.failAfter >= read.buffers.size())
            throw MediaReaderError(MediaReaderError::Case::readFailed, "the read failed");
    }
    void readPictures(const std::filesystem::path& file, std::span<const double> times, double tolerance,
                      const PictureHandler& onPicture) override {
        const File& found = lookup(file);
        for (const double time : times) {
            const auto nearest = found.pictures.lower_bound(time - tolerance);
            if (nearest != found.pictures.end() && nearest->first <= time + tolerance) onPicture(time, nearest->second);
        }
    }

private:
    const File& lookup(const std::filesystem::path& file) const {
        const auto found = files.find(file);
        if (found == files.end() || found->second.unreadable)
            throw MediaReaderError(MediaReaderError::Case::cannotOpen, "cannot open " + file.string());
        return found->second;
    }
};

} // namespace tovrin
