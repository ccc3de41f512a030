#pragma once

#include <string>
#include <vector>

#include "OrvelCore/Platform/KeyCap.hpp"

namespace tovrin {

// How a drawn keyboard key and a row of them are measured, and what a row says to assistive
// technologies. Shared by every view that shows shortcuts and dictation keys.
namespace KeycapLayout {

enum class Size { regular, small };

struct Metrics {
    double fontSize;       // of the cap's text
    double padding;        // left and right of a text of two or more characters
    double minimum;        // width and height of the key face at least
    double cornerRadius;
    double edgeOffset;     // the lower edge shows this far under the face
};

Metrics metrics(Size size, const std::string& text);
// The gap between caps in a row.
double spacing(Size size, bool joined);
// The "…" with no spoken name that a shortcut being recorded ends with: drawn muted.
bool isPlaceholder(const KeyCap& cap);
// The caps' spoken names in order, empty ones left out, joined with spaces.
std::string spokenLabel(const std::vector<KeyCap>& caps);

} // namespace KeycapLayout
} // namespace tovrin
