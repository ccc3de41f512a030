#pragma once

#include <functional>
#include <optional>
#include <vector>

namespace tovrin {

// Sets children side by side from the left and wraps them onto further lines, 3 points apart,
// when the width runs out, like words in a paragraph. The first child of a line never wraps,
// however wide; children of a line are top-aligned. Sizes are in points.
struct FlowLine {
    struct Size {
        double width = 0;
        double height = 0;
        bool operator==(const Size&) const = default;
    };
    struct Frame {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        bool operator==(const Frame&) const = default;
    };
    // A child's size for a proposed width (none: as wide as it likes).
    using Measure = std::function<Size(std::optional<double> proposedWidth)>;

    static constexpr double lineGap = 3;

    double spacing = 0; // between neighbours on one line

    // The size the children need within `proposedWidth` (none: one line).
    Size sizeThatFits(std::optional<double> proposedWidth, const std::vector<Measure>& children) const;
    // Where each child goes in `bounds`; a child wider than the bounds gets their width.
    std::vector<Frame> place(Frame bounds, const std::vector<Measure>& children) const;
};

} // namespace tovrin
