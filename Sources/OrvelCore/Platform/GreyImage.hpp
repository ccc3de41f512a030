#pragma once

#include <cstdint>
#include <vector>

namespace tovrin {

// A picture of 8-bit grey levels, row by row from the top left, with no padding between rows.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width × height bytes

    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool operator==(const GreyImage&) const = default;
};

} // namespace tovrin
