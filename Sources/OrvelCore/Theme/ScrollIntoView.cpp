#include "OrvelCore/Theme/ScrollIntoView.hpp"

#include <algorithm>

namespace tovrin {

int scrollOffsetToShow(int offset, int maximum, int partTop, int partBottom, int bandTop, int bandBottom,
                       int margin) {
    const int band = bandBottom - bandTop;
    // The margin gives way where the band is too short to keep it on both sides.
    margin = std::clamp(margin, 0, std::max(0, (band - (partBottom - partTop)) / 2));
    int next = offset;
    if (partBottom - partTop > band || partTop - margin < bandTop) next = offset - (bandTop - (partTop - margin));
    else if (partBottom + margin > bandBottom) next = offset + (partBottom + margin - bandBottom);
    return std::clamp(next, 0, std::max(0, maximum));
}

} // namespace tovrin
