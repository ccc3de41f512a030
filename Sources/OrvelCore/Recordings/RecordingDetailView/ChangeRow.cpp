#include "OrvelCore/Recordings/RecordingDetailView/ChangeRow.hpp"

namespace tovrin {

std::optional<double> HoverFill::fillOpacity() const {
    if (!hovering) return std::nullopt;
    return tintOpacity;
}

std::optional<HoverFill> OpenHover::fill() const {
    if (!enabled) return std::nullopt;
    return HoverFill{radius, false};
}

ChangeRow::Marker ChangeRow::marker() const {
    if (time) return Marker::time;
    if (number) return Marker::number;
    return Marker::none;
}

std::string ChangeRow::numberText() const { return number ? std::to_string(*number) : std::string(); }

ChangeRow::TextMode ChangeRow::textMode() const {
    if (open) return TextMode::button;
    if (selectable) return TextMode::selectable;
    return TextMode::plain;
}

void ChangeRow::seekToTime() const {
    if (time && seek) seek(*time);
}

ChangeSourceHeader::Icon ChangeSourceHeader::icon() const {
    if (meetingIdentity) {
        if (auto badge = meetingIdentity->badge()) return {std::move(badge), std::nullopt};
    }
    return {std::nullopt, bundleID};
}

} // namespace tovrin
