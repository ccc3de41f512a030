#pragma once

#include <optional>
#include <set>
#include <string>

#include "OrvelCore/Evidence/EvidenceItem.hpp"

namespace tovrin {

// What the evidence controls of the focused moment show: whether its buttons work, the status
// line under them (a spinner while the moment's card or GIF is being made, the evidence
// controller's message, else "Making the evidence…"), whether a GIF is offered, and the names
// a saved card and GIF are suggested under. Pure.
struct MomentCard {
    bool enabled = true;
    bool spinner = false;
    std::optional<std::string> status; // none: no status line
    bool offersGIF = true;
    std::string cardName;
    std::string gifName;

    bool operator==(const MomentCard&) const = default;

    // `busy` and `message` are the evidence controller's; an audio recording has no GIF.
    static MomentCard of(const EvidenceItem& item, const std::set<int>& busy, const std::optional<std::string>& message,
                         bool audio);
};

} // namespace tovrin
