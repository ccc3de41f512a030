#pragma once

#include "OrvelCore/Platform/MediaReader.hpp"
#include "OrvelCore/Recording/MediaProbe.hpp"

namespace tovrin {

// The measurement of a finished recording through the media reader: its length as the file
// really holds it and its number of audio tracks; nothing when the file cannot be read.
class MediaReaderProbe final : public MediaProbe {
public:
    explicit MediaReaderProbe(MediaReader& reader)
        : m_reader(reader) {}

    Measurement measure(const std::filesystem::path& file) override {
        try {
            const MediaReader::Info info = m_reader.probe(file);
            return {info.duration, info.audioChannels.size()};
        } catch (const std::exception&) {
            return {};
        }
    }

private:
    MediaReader& m_reader;
};

} // namespace tovrin
