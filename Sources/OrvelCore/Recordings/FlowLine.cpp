#include "OrvelCore/Recordings/FlowLine.hpp"

#include <algorithm>
#include <limits>

namespace tovrin {

FlowLine::Size FlowLine::sizeThatFits(std::optional<double> proposedWidth, const std::vector<Measure>& children) const {
    if (children.empty()) return {};
    const double limit = proposedWidth.value_or(std::numeric_limits<double>::infinity());
    double x = 0, y = 0, lineHeight = 0, widest = 0;
    for (const Measure& measure : children) {
        const Size child = measure(proposedWidth);
        if (x > 0 && limit < x + child.width) {
            y += lineHeight + lineGap;
            x = 0;
            lineHeight = 0;
        }
        x += child.width + spacing;
        widest = std::max(widest, x - spacing);
        lineHeight = std::max(lineHeight, child.height);
    }
    return {std::min(limit, widest), y + lineHeight};
}

std::vector<FlowLine::Frame> FlowLine::place(Frame bounds, const std::vector<Measure>& children) const {
    std::vector<Frame> frames;
    frames.reserve(children.size());
    const double right = bounds.x + bounds.width;
    double x = bounds.x, y = bounds.y, lineHeight = 0;
    for (const Measure& measure : children) {
        const Size child = measure(bounds.width);
        if (x > bounds.x && x + child.width > right) {
            y += lineHeight + lineGap;
            x = bounds.x;
            lineHeight = 0;
        }
        frames.push_back({x, y, std::min(bounds.width, child.width), child.height});
        lineHeight = std::max(lineHeight, child.height);
        x += child.width + spacing;
    }
    return frames;
}

} // namespace tovrin
