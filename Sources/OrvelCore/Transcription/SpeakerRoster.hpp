#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovrin {

// The speakers of a transcript: the label of the person who recorded (`me`), the other voices
// in the order they first speak, and voices that said too little in a recording dominated by
// one voice (`asides`, kept but neither written to the marker line nor shown as speakers).
struct SpeakerRoster {
    std::optional<std::string> me;
    std::vector<std::string> others;
    std::vector<std::string> asides;

    // The roster as transcript.md writes it, without a line feed:
    // "<!-- speakers: me=Me; Speaker 2 -->". Asides are never written.
    std::string markerLine() const;

    // The labels in roster order: `me` when set, then `others`.
    std::vector<std::string> labels() const;

    // The one-voice rule: outside a call, when one label holds at least 85 % of the speech
    // (`shares`, label → share of all speech), that label becomes the recorder and the other
    // labels become asides. Any other roster comes back unchanged.
    static SpeakerRoster build(const std::map<std::string, double>& shares, bool callApplication,
                               const SpeakerRoster& roster);

    bool operator==(const SpeakerRoster&) const = default;
};

} // namespace tovrin
