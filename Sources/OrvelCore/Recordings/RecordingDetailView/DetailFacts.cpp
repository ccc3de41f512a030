#include "OrvelCore/Recordings/RecordingDetailView/DetailFacts.hpp"

#include <cmath>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/MediaLength.hpp"
#include "OrvelCore/Foundation/WholeNumber.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/RecordingDetail.hpp"
#include "OrvelCore/Theme/DateTimeLabel.hpp"

namespace tovrin {

DetailFacts DetailFacts::of(const RecordingDetail& detail, Date now, const std::string& me) {
    DetailFacts facts;
    facts.date = now;
    facts.audio = detail.isAudio();
    facts.duration = detail.duration();
    const std::string& memberName = detail.model().settings.current().team.memberName;
    facts.author = memberName.empty() ? me : memberName;
    facts.ownerLabel = localized("Me");
    if (const auto record = detail.info()) {
        facts.date = record->createdAt;
        facts.sourceName = record->source;
        facts.sourceBundle = record->sourceBundleID;
        facts.shared = detail.model().isShared(*record);
    } else if (const auto entry = detail.sharedEntry()) {
        facts.date = entry->createdAt;
        facts.sourceName = entry->source;
        facts.sourceBundle = entry->sourceBundleID;
        facts.author = entry->member;
        facts.ownerLabel = entry->member;
        facts.shared = true;
    }
    return facts;
}

std::string lengthText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // A length at the bound is one a record could not be taken at its word for: it reads as
    // it does in the lists.
    if (seconds >= longestMediaLength) return clockText(longestMediaLength);
    if (seconds < 60) return localizedFormat("%d s", {std::to_string(roundedWithin(seconds))});
    return localizedFormat("%d min", {std::to_string(roundedWithin(seconds / 60))});
}

std::string DetailFacts::metaLine() const {
    return dateTimeLabel(date) + " \xC2\xB7 " + lengthText(duration);
}

std::string DetailFacts::sourceText() const {
    if (sourceName && !sourceName->empty()) return *sourceName;
    return localized(audio ? "Microphone" : "Full screen");
}

} // namespace tovrin
