#include "OrvelCore/Processing/FrameReading.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace tovrin {

std::vector<std::string> FrameReading::personNames(const std::vector<FrameReading>& readings) {
    std::vector<std::string> order;
    std::map<std::string, std::size_t> counts;
    for (const FrameReading& reading : readings) {
        std::set<std::string> seen;
        for (const TileLabel& label : reading.labels) {
            if (!TileLabel::looksLikeName(label.name) || !seen.insert(label.name).second) continue;
            if (counts[label.name]++ == 0) order.push_back(label.name);
        }
    }
    std::vector<std::string> names;
    for (const std::string& name : order) {
        const std::size_t count = counts[name];
        if (count >= 2 && count * 5 >= readings.size()) names.push_back(name);
    }
    return names;
}

} // namespace tovrin
