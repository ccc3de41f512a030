#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Capture/CaptureFilter.hpp"
#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

// A call noticed in a meeting application: the application's identity and the meeting
// service it was recognised as ("Zoom", "Teams" and so on).
struct LiveCall {
    std::string bundleID;
    std::string meeting;
    bool operator==(const LiveCall&) const = default;
};

namespace CallOffers {
// Why no call may be offered now.
enum class Blocker { disabled, recording, dictating };
} // namespace CallOffers

// Notices calls from the applications that use the microphone and offers to record them.
// Until the meetings area watches the sound server's recording clients it notices nothing by
// itself; `offer` is the way a noticed call comes in. Main thread only.
class CallWatcher {
public:
    // The call's on-screen window as a capture filter, its application and its window.
    struct CallWindow {
        CaptureFilter filter;
        std::optional<ApplicationInfo> application;
        std::optional<WindowID> window;
    };

    void start() { started = true; }

    // One scan of the applications using the microphone (or one more pass of a running one).
    void scan() { ++scans; }

    // A noticed call: offered when nothing blocks it.
    void offer(const LiveCall& call) {
        if (blocker && blocker()) return;
        m_offer = call;
        if (onOffer) onOffer(call);
    }

    // Withdraws the current offer (the call ended).
    void withdraw() {
        if (!m_offer) return;
        const LiveCall call = *m_offer;
        m_offer.reset();
        if (onDismiss) onDismiss(call);
    }

    // Ends the current offer as taken or dismissed, logs it and returns its call.
    std::optional<LiveCall> resolveOffer(bool taken) {
        if (!m_offer) return std::nullopt;
        const LiveCall call = *m_offer;
        m_offer.reset();
        Log::info("call: " + call.meeting + (taken ? " offer taken" : " offer dismissed"));
        return call;
    }

    // The call application's window on screen, or none.
    void callWindow(const std::string& bundleID, std::function<void(std::optional<CallWindow>)> completion) {
        if (windowLookup) {
            windowLookup(bundleID, std::move(completion));
            return;
        }
        completion(std::nullopt);
    }

    const std::optional<LiveCall>& currentOffer() const { return m_offer; }

    std::function<std::optional<CallOffers::Blocker>()> blocker;
    std::function<void(const LiveCall&)> onOffer;
    std::function<void(const LiveCall&)> onDismiss;
    std::vector<std::string> calendarTitles;
    std::function<void(const std::string&, std::function<void(std::optional<CallWindow>)>)> windowLookup;

    bool started = false;
    int scans = 0;

private:
    std::optional<LiveCall> m_offer;
};

} // namespace tovrin
