#pragma once

#include <cstddef>
#include <cstdint>

namespace tovrin {

// One captured picture: 32-bit pixels, blue, green, red and an unused byte, in memory order,
// rows from the top. A view into the grabber's memory, valid only during the call that
// receives it (or until the grabber's next grab), so a receiver that keeps a picture copies it.
struct VideoFrame {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;

    std::size_t byteCount() const { return static_cast<std::size_t>(bytesPerRow) * static_cast<std::size_t>(height); }
    bool empty() const { return pixels == nullptr || width <= 0 || height <= 0; }
};

} // namespace tovrin
