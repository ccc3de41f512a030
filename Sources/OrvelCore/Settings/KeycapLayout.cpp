#include "OrvelCore/Settings/KeycapLayout.hpp"

#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin::KeycapLayout {

Metrics metrics(Size size, const std::string& text) {
    // A one-character cap ("R", "3") is a square key with a larger letter; longer texts
    // ("Ctrl", "Space", "F12") get side padding instead.
    const bool single = Unicode::characterCount(text) <= 1;
    if (size == Size::regular) return {single ? 13.0 : 12.0, single ? 0.0 : 8.0, 28, 6, 2};
    return {single ? 11.0 : 10.0, single ? 0.0 : 6.0, 20, 4.5, 1.5};
}

double spacing(Size size, bool joined) {
    return size == Size::regular && joined ? 6 : 4;
}

bool isPlaceholder(const KeyCap& cap) {
    return cap.text == "…" && cap.spoken.empty();
}

std::string spokenLabel(const std::vector<KeyCap>& caps) {
    std::string label;
    for (const KeyCap& cap : caps) {
        if (cap.spoken.empty()) continue;
        if (!label.empty()) label += ' ';
        label += cap.spoken;
    }
    return label;
}

} // namespace tovrin::KeycapLayout
