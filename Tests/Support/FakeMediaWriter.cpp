#include "Support/FakeMediaWriter.hpp"

namespace tovrin {

class FakeMediaWriterFactory::Writer final : public MediaWriter {
public:
    Writer(FakeMediaWriterFactory& factory, std::shared_ptr<FakeMediaFile> file)
        : m_factory(factory)
        , m_file(std::move(file)) {}

    bool writeVideo(const VideoFrame&, double seconds) override {
        check();
        std::lock_guard lock(m_factory.m_mutex);
        const int fps = m_file->settings.video ? m_file->settings.video->framesPerSecond : 30;
        const auto slot = std::llround(seconds * fps);
        if (!m_file->videoTimes.empty() && std::llround(m_file->videoTimes.back() * fps) >= slot) return false;
        m_file->videoTimes.push_back(seconds);
        return true;
    }

    void writeAudio(std::size_t track, std::span<const float> interleaved, double seconds) override {
        check();
        std::lock_guard lock(m_factory.m_mutex);
        m_file->audio.at(track).insert(m_file->audio.at(track).end(), interleaved.begin(), interleaved.end());
        m_file->audioTimes.at(track).push_back(seconds);
    }

    void finish() override {
        std::lock_guard lock(m_factory.m_mutex);
        m_file->finished = true;
    }

private:
    void check() const {
        if (m_factory.failWrites) throw MediaWriterError(MediaWriterError::Case::writeFailed, "disk full");
    }
    FakeMediaWriterFactory& m_factory;
    std::shared_ptr<FakeMediaFile> m_file;
};

std::unique_ptr<MediaWriter> FakeMediaWriterFactory::create(const MediaWriterSettings& settings) {
    if (createError) std::rethrow_exception(createError);
    auto file = std::make_shared<FakeMediaFile>();
    file->settings = settings;
    file->audio.resize(settings.audio.size());
    file->audioTimes.resize(settings.audio.size());
    std::lock_guard lock(m_mutex);
    m_files.push_back(file);
    return std::make_unique<Writer>(*this, file);
}

std::vector<FakeMediaFile> FakeMediaWriterFactory::files() const {
    std::lock_guard lock(m_mutex);
    std::vector<FakeMediaFile> copies;
    for (const auto& file : m_files)
        copies.push_back(*file);
    return copies;
}

} // namespace tovrin
