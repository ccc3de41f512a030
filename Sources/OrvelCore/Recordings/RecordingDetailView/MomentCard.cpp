#include "OrvelCore/Recordings/RecordingDetailView/MomentCard.hpp"

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {

MomentCard MomentCard::of(const EvidenceItem& item, const std::set<int>& busy, const std::optional<std::string>& message,
                          bool audio) {
    MomentCard card;
    const bool working = busy.contains(item.number);
    card.enabled = !working;
    card.spinner = working;
    // The message belongs to the controller, not to one item: it shows under whichever
    // moment is in focus until the controller clears it.
    if (message) card.status = *message;
    else if (working) card.status = localized("Making the evidence…");
    card.offersGIF = !audio;
    card.cardName = item.fileName("png");
    card.gifName = item.fileName("gif");
    return card;
}

} // namespace tovrin
