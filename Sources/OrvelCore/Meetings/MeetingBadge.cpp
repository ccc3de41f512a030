#include "OrvelCore/Meetings/MeetingBadge.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {

double MeetingBadge::cornerRadius(double size) {
    return std::min(size * 0.25, 7.0);
}

double MeetingBadge::letterSize(double size) {
    return size * 0.57;
}

std::string MeetingBadge::letter(std::string_view label) {
    const auto characters = Unicode::characters(label);
    if (characters.empty()) return {};
    return Unicode::capitalizedFirst(characters.front());
}

} // namespace tovrin
