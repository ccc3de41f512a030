#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tovrin {

// Reduces an opaque RGBA picture to at most 256 colours by median cut, with no dithering: a
// GIF frame's own colour map and the index of every pixel.
struct EvidenceQuantizer {
    struct Result {
        std::vector<std::array<std::uint8_t, 3>> colours; // 1 to 256 entries
        std::vector<std::uint8_t> indices;                // one per pixel, rows from the top
    };

    // `pixels` holds `count` pixels of 4 bytes (red, green, blue, alpha; alpha is ignored).
    static Result quantize(std::span<const std::uint8_t> pixels, std::size_t count, std::size_t maximumColours = 256);
};

} // namespace tovrin
