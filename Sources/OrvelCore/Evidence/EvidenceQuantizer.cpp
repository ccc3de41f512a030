#include "OrvelCore/Evidence/EvidenceQuantizer.hpp"

#include <algorithm>

namespace tovrin {

namespace {

// Colours are counted at 5 bits a channel: 32768 cells, which is as fine as a 256-colour
// map can tell apart and keeps the cut fast at any picture size.
constexpr int bits = 5;
constexpr int levels = 1 << bits;
constexpr std::size_t cells = levels * levels * levels;

std::size_t cellOf(const std::uint8_t* pixel) {
    return (static_cast<std::size_t>(pixel[0] >> (8 - bits)) << (2 * bits)) |
           (static_cast<std::size_t>(pixel[1] >> (8 - bits)) << bits) |
           static_cast<std::size_t>(pixel[2] >> (8 - bits));
}

int channelOf(std::size_t cell, int channel) {
    return static_cast<int>((cell >> ((2 - channel) * bits)) & (levels - 1));
}

struct Box {
    std::vector<std::size_t> cells; // occupied cells
    std::uint64_t weight = 0;
};

} // namespace

EvidenceQuantizer::Result EvidenceQuantizer::quantize(std::span<const std::uint8_t> pixels, std::size_t count,
                                                      std::size_t maximumColours) {
    count = std::min(count, pixels.size() / 4);
    maximumColours = std::clamp<std::size_t>(maximumColours, 1, 256);
    std::vector<std::uint32_t> histogram(cells, 0);
    // Sums of the exact colours in each cell, so a palette entry is the mean of what it stands for.
    std::vector<std::array<std::uint64_t, 3>> sums(cells, {0, 0, 0});
    for (std::size_t index = 0; index < count; ++index) {
        const std::uint8_t* pixel = pixels.data() + index * 4;
        const std::size_t cell = cellOf(pixel);
        ++histogram[cell];
        for (int channel = 0; channel < 3; ++channel)
            sums[cell][static_cast<std::size_t>(channel)] += pixel[channel];
    }

    std::vector<Box> boxes(1);
    for (std::size_t cell = 0; cell < cells; ++cell) {
        if (histogram[cell] == 0) continue;
        boxes[0].cells.push_back(cell);
        boxes[0].weight += histogram[cell];
    }
    // Split the box with the most pixels that can still be split, along its widest channel,
    // at the pixel median.
    while (boxes.size() < maximumColours) {
        Box* widest = nullptr;
        for (auto& box : boxes)
            if (box.cells.size() > 1 && (widest == nullptr || box.weight > widest->weight)) widest = &box;
        if (widest == nullptr) break;
        int channel = 0;
        int range = -1;
        for (int candidate = 0; candidate < 3; ++candidate) {
            int low = levels, high = -1;
            for (const std::size_t cell : widest->cells) {
                low = std::min(low, channelOf(cell, candidate));
                high = std::max(high, channelOf(cell, candidate));
            }
            if (high - low > range) {
                range = high - low;
                channel = candidate;
            }
        }
        std::sort(widest->cells.begin(), widest->cells.end(), [channel](std::size_t left, std::size_t right) {
            return channelOf(left, channel) < channelOf(right, channel);
        });
        std::uint64_t running = 0;
        std::size_t split = 1;
        for (std::size_t index = 0; index + 1 < widest->cells.size(); ++index) {
            running += histogram[widest->cells[index]];
            split = index + 1;
            if (running * 2 >= widest->weight) break;
        }
        Box upper;
        upper.cells.assign(widest->cells.begin() + static_cast<std::ptrdiff_t>(split), widest->cells.end());
        widest->cells.resize(split);
        for (const std::size_t cell : upper.cells)
            upper.weight += histogram[cell];
        widest->weight -= upper.weight;
        boxes.push_back(std::move(upper));
    }

    Result result;
    std::vector<std::uint8_t> paletteOfCell(cells, 0);
    for (const auto& box : boxes) {
        std::array<std::uint64_t, 3> total = {0, 0, 0};
        for (const std::size_t cell : box.cells)
            for (std::size_t channel = 0; channel < 3; ++channel)
                total[channel] += sums[cell][channel];
        std::array<std::uint8_t, 3> colour = {0, 0, 0};
        if (box.weight > 0)
            for (std::size_t channel = 0; channel < 3; ++channel)
                colour[channel] = static_cast<std::uint8_t>((total[channel] + box.weight / 2) / box.weight);
        for (const std::size_t cell : box.cells)
            paletteOfCell[cell] = static_cast<std::uint8_t>(result.colours.size());
        result.colours.push_back(colour);
    }
    if (result.colours.empty()) result.colours.push_back({0, 0, 0});
    result.indices.resize(count);
    for (std::size_t index = 0; index < count; ++index)
        result.indices[index] = paletteOfCell[cellOf(pixels.data() + index * 4)];
    return result;
}

} // namespace tovrin
