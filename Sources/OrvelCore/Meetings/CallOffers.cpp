#include "OrvelCore/Meetings/CallOffers.hpp"

#include <algorithm>
#include <set>

namespace tovrin {
namespace {

const std::string delayText = "3.0";

} // namespace

std::string_view CallOffers::text(Reason reason) {
    switch (reason) {
    case Reason::ended: return "the call ended";
    case Reason::recording: return "a recording started";
    case Reason::disabled: return "the setting is off";
    }
    return "the call ended";
}

CallOffers::Outcome CallOffers::decide(const std::vector<LiveCall>& calls, std::optional<Blocker> blocker,
                                       double now) {
    Outcome outcome;
    std::set<std::string> present;
    for (const LiveCall& call : calls)
        present.insert(call.bundleID);

    for (auto entry = pending.begin(); entry != pending.end();) {
        if (present.contains(entry->first)) {
            ++entry;
            continue;
        }
        outcome.log.push_back("call: " + entry->first + " stopped using the mic before " + delayText +
                              "s, not offered");
        entry = pending.erase(entry);
    }
    for (auto& [bundleID, state] : handled)
        if (!present.contains(bundleID) && state.present) state = {now, false};
    std::erase_if(handled,
                  [&](const auto& entry) { return !entry.second.present && now - entry.second.time >= forgetAfter; });

    if (offering && !present.contains(offering->bundleID)) {
        outcome.decision = Decision{Decision::Kind::dismiss, *offering, Reason::ended};
        outcome.log.push_back("call: " + offering->meeting + " stopped using the mic, offer dismissed");
        offering.reset();
    }
    for (const std::string& bundleID : present)
        if (handled.contains(bundleID)) handled[bundleID] = {0, true};

    if (blocker == Blocker::disabled || blocker == Blocker::recording) {
        const Reason reason = blocker == Blocker::recording ? Reason::recording : Reason::disabled;
        for (const LiveCall& call : calls) {
            if (handled.contains(call.bundleID)) continue;
            handled[call.bundleID] = {0, true};
            outcome.log.push_back("call: " + call.meeting + " not offered: " + std::string(text(reason)));
        }
        pending.clear();
        if (offering) {
            outcome.decision = Decision{Decision::Kind::dismiss, *offering, reason};
            outcome.log.push_back("call: " + offering->meeting + " offer dismissed: " + std::string(text(reason)));
            offering.reset();
        }
        return outcome;
    }

    for (const LiveCall& call : calls) {
        if (handled.contains(call.bundleID) || pending.contains(call.bundleID)) continue;
        pending[call.bundleID] = now;
        outcome.log.push_back("call: " + call.meeting + " (" + call.bundleID + ") is using the mic, offering in " +
                              delayText + "s");
    }

    if (!outcome.decision && !offering) {
        const LiveCall* chosen = nullptr;
        for (const LiveCall& call : calls) {
            const auto found = pending.find(call.bundleID);
            if (found == pending.end() || now - found->second < offerDelay) continue;
            if (!chosen || found->second < pending.at(chosen->bundleID)) chosen = &call;
        }
        if (chosen && blocker == Blocker::dictating) {
            outcome.log.push_back("call: " + chosen->meeting + " waits: dictating");
            outcome.wakeAt = now + dictationRetry;
            return outcome;
        }
        if (chosen) {
            pending.erase(chosen->bundleID);
            handled[chosen->bundleID] = {0, true};
            offering = *chosen;
            outcome.decision = Decision{Decision::Kind::offer, *chosen, std::nullopt};
            outcome.log.push_back("call: offering to record " + chosen->meeting);
        }
    }

    // While an offer shows, nothing can be offered: the next pass comes from the periodic
    // timer, and the end of the offer asks for one, so no wake is scheduled for ready calls.
    if (!offering && !pending.empty()) {
        double earliest = pending.begin()->second;
        for (const auto& [bundleID, since] : pending)
            earliest = std::min(earliest, since);
        outcome.wakeAt = earliest + offerDelay;
    }
    return outcome;
}

} // namespace tovrin
