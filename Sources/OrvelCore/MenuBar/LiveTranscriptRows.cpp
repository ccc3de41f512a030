#include "OrvelCore/MenuBar/LiveTranscriptRows.hpp"

#include <array>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"

namespace tovrin {

namespace LiveTranscriptRows {

using Color = PillPalette::Color;
using Case = LiveSpeakers::Who::Case;

std::string text(std::string_view key) { return localizedFromStringTable(key); }

std::uint16_t speakerHash(std::string_view value) {
    std::uint16_t h = 0;
    for (const char32_t scalar : Unicode::codePoints(value))
        h = static_cast<std::uint16_t>((static_cast<std::uint32_t>(h) * 31 + static_cast<std::uint32_t>(scalar)) & 0xFFFF);
    return h;
}

std::optional<std::string> speakerLabel(const LiveSpeakers::Who& who) {
    switch (who.kind) {
    case Case::me: return text("You");
    case Case::other: return who.name ? *who.name : text("Others");
    case Case::unknown: return std::nullopt;
    }
    return std::nullopt;
}

Color speakerColor(const LiveSpeakers::Who& who, const PillPalette& palette) {
    const bool dark = palette.dark();
    switch (who.kind) {
    case Case::me: return dark ? Color{0.55, 0.72, 1.00} : Color{0.18, 0.43, 0.92};
    case Case::unknown: return dark ? Color{0.60, 0.62, 0.66} : Color{0.40, 0.42, 0.46};
    case Case::other: break;
    }
    static constexpr std::array<std::array<Color, 2>, 5> others{{
        {Color{0.62, 0.30, 0.05}, Color{1.00, 0.70, 0.40}},
        {Color{0.10, 0.48, 0.32}, Color{0.45, 0.85, 0.62}},
        {Color{0.55, 0.22, 0.62}, Color{0.85, 0.62, 1.00}},
        {Color{0.70, 0.18, 0.30}, Color{1.00, 0.55, 0.62}},
        {Color{0.05, 0.45, 0.55}, Color{0.45, 0.82, 0.92}},
    }};
    const auto entry = speakerHash(who.name.value_or("")) % others.size();
    return others[entry][dark ? 1 : 0];
}

std::string turnAccessibilityLabel(const LiveTurn& turn) {
    const std::string clock = clockText(turn.start);
    if (const auto label = speakerLabel(turn.who)) return *label + ", " + clock + ": " + turn.text;
    return clock + ", " + turn.text;
}

std::string typingAccessibilityLabel(const LiveSpeakers::Who& who) {
    if (const auto label = speakerLabel(who)) return filledFormat(text("%@ is speaking"), {*label});
    return text("Someone is speaking");
}

Color turnFill(const LiveSpeakers::Who& who, const PillPalette& palette) {
    if (who.kind == Case::me) {
        Color fill = speakerColor(who, palette);
        fill.opacity = palette.dark() ? 0.22 : 0.12;
        return fill;
    }
    return palette.dark() ? Color{1, 1, 1, 0.1} : Color{0, 0, 0, 0.06};
}

Color typingFill(const PillPalette& palette) {
    return palette.dark() ? Color{1, 1, 1, 0.1 * 0.6} : Color{0, 0, 0, 0.06 * 0.6};
}

} // namespace LiveTranscriptRows

bool TranscriptFollow::geometryChanged(bool reachesEnd) {
    atBottom = reachesEnd;
    if (!userScrolling || following == reachesEnd) return false;
    following = reachesEnd;
    return following;
}

bool TranscriptFollow::phaseChanged(Phase phase) {
    userScrolling = phase == Phase::interacting || phase == Phase::decelerating;
    if (userScrolling || !atBottom || following) return false;
    following = true;
    return true;
}

bool TranscriptFollow::jump() {
    if (following) return false;
    following = true;
    return true;
}

} // namespace tovrin
