#pragma once

#include <string>
#include <string_view>

#include "OrvelCore/Theme/Theme.hpp"

namespace tovrin {

// The drawing rules of the square badge that stands for the other party of a meeting: a
// rounded square with the first letter of the party's label, covered by the party's picture
// once one is loaded for the badge's key.
namespace MeetingBadge {

inline constexpr DynamicColor fill = Theme::hoverFill;        // #EFEEE9 / #2D2F2B
inline constexpr DynamicColor letterColor = Theme::ink;       // #141613 / #ECEAE4
inline constexpr DynamicColor borderColor = Theme::hairline;  // #E8E6E0 / #343631
inline constexpr DynamicColor companyBackground = Theme::surface; // #FFFFFF / #262824
inline constexpr double borderWidth = 0.5;

// min(size × 0.25, 7).
double cornerRadius(double size);
// The letter's point size: size × 0.57.
double letterSize(double size);
// The first character of `label`, upper-cased (one that has no upper case as it is); empty
// for an empty label.
std::string letter(std::string_view label);

} // namespace MeetingBadge
} // namespace tovrin
