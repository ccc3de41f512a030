#include "OrvelCore/Transcription/LiveCallFrames.hpp"

#include "OrvelCore/Foundation/SerialQueue.hpp"

namespace tovrin {

LiveCallFrames::LiveCallFrames(TileReader reader)
    : m_reader(std::move(reader)) {}

SerialQueue& LiveCallFrames::queue() {
    static SerialQueue shared("tovrin.live-call-frames");
    return shared;
}

MediaReader::Picture LiveCallFrames::picture(const VideoFrame& frame) {
    MediaReader::Picture picture;
    picture.width = frame.width;
    picture.height = frame.height;
    picture.pixels.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 4);
    std::uint8_t* out = picture.pixels.data();
    for (int row = 0; row < frame.height; ++row) {
        const std::uint8_t* in = frame.pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(frame.bytesPerRow);
        for (int column = 0; column < frame.width; ++column, in += 4, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
    }
    return picture;
}

void LiveCallFrames::offer(const VideoFrame& frame, double seconds) {
    {
        std::lock_guard guard(m_lock);
        if (m_stopped || m_busy || !m_reader || seconds < m_lastTaken + 1.0) return;
        if (frame.empty()) return; // no picture: the last time taken stays
        m_busy = true;
        m_lastTaken = seconds;
    }
    // The frame is only valid during this call: the copy goes to the queue.
    auto taken = std::make_shared<MediaReader::Picture>(picture(frame));
    queue().post([weak = weak_from_this(), taken, seconds] {
        if (const auto frames = weak.lock()) frames->read(*taken, seconds);
    });
}

void LiveCallFrames::read(const std::optional<MediaReader::Picture>& picture, double seconds) {
    TileReader reader;
    {
        std::lock_guard guard(m_lock);
        reader = m_reader;
    }
    std::optional<FrameReading> reading;
    if (picture && reader) reading = FrameReading{seconds, reader(*picture, seconds)};
    std::lock_guard guard(m_lock);
    if (reading && !m_stopped) m_readings.push_back(std::move(*reading));
    m_busy = false;
}

} // namespace tovrin
