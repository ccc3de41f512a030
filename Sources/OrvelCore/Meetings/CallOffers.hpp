#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrin {

// A call noticed in a meeting application: the application's bundle identifier and the
// meeting service it was recognised as ("Zoom", "Google Meet", ...).
struct LiveCall {
    std::string bundleID;
    std::string meeting;
    bool operator==(const LiveCall&) const = default;
};

// The offer state of the call watcher, stepped once per pass with the calls seen and the
// time (seconds of uptime). A call must be seen 3.0 s before it is offered; at most one call
// is offered at a time; a call that was offered, taken, dismissed or held back is not offered
// again until it has been gone 30 s. A plain value: the watcher owns the one instance.
struct CallOffers {
    // Why no offer may be shown now.
    enum class Blocker { disabled, recording, dictating };
    // Why an offer ends.
    enum class Reason { ended, recording, disabled };

    struct Decision {
        enum class Kind { offer, dismiss };
        Kind kind = Kind::offer;
        LiveCall call;
        std::optional<Reason> reason; // for a dismissal
        bool operator==(const Decision&) const = default;
    };

    struct Outcome {
        std::optional<Decision> decision;
        std::vector<std::string> log; // "call: " lines, in order
        std::optional<double> wakeAt; // a pass must run then
    };

    struct Handled {
        double time = 0; // when it went; 0 while it is seen
        bool present = true;
        bool operator==(const Handled&) const = default;
    };

    static constexpr double offerDelay = 3.0;
    static constexpr double forgetAfter = 30.0;
    static constexpr double dictationRetry = 1.0;

    std::optional<LiveCall> offering;
    std::map<std::string, double> pending; // first sighting, by bundle identifier
    std::map<std::string, Handled> handled;

    // One step at `now` with the calls seen now.
    Outcome decide(const std::vector<LiveCall>& calls, std::optional<Blocker> blocker, double now);

    // The wording of a reason in log lines.
    static std::string_view text(Reason reason);
};

} // namespace tovrin
