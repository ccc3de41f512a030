#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Meetings/CallOffers.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Platform/ScreenSource.hpp"

namespace tovrin {

class Clock;
class MicrophoneUsers;

// Notices that the user is in a call and offers, once per call, to record it. A call is a
// meeting application (or a browser, Slack or a Chrome web app whose windows name a meeting
// service) that uses the microphone, or a window on screen that looks like a call. A pass runs
// every 3 s, when the microphone users change and when the owner asks (`scan`); passes never
// overlap, and scans asked for during a pass give exactly one more. The sound server and the
// window list are read on the watcher's own queue; everything else runs on the main thread.
class CallWatcher {
public:
    // A window of an application in a call, as `pickWindow` weighs it.
    struct WindowChoice {
        WindowID id = 0;
        std::optional<std::string> title;
        double area = 0;
    };

    // The window to record for a taken call and the content it was found in.
    struct CallWindow {
        WindowInfo window;
        ShareableContent content;
    };

    CallWatcher(MainQueue& mainQueue, Clock& clock, MicrophoneUsers& users, ScreenSource& screens);
    ~CallWatcher();
    CallWatcher(const CallWatcher&) = delete;
    CallWatcher& operator=(const CallWatcher&) = delete;

    // Starts listening, the 3 s passes and one pass now.
    void start();
    bool isStarted() const { return m_timer.has_value(); }

    // Asks for one pass.
    void scan();
    bool isScanning() const { return m_scanning; }
    // How many passes were asked for, by the timers, the listener or the owner.
    int scanRequests() const { return m_scanRequests; }

    // Ends the current offer because the user took or dismissed it; the call stays handled,
    // so it is not offered again while it lasts. Asks for a pass so that a call waiting
    // behind the offer comes next. None, and no line, without an offer.
    std::optional<LiveCall> resolveOffer(bool taken);

    // The calls seen in `micUsers` and `content` (none: the windows could not be read), in
    // order: microphone users named by their identity, microphone users named by their
    // windows, calls found by a window alone.
    static std::vector<LiveCall> detectCalls(const std::set<std::string>& micUsers,
                                             const std::optional<ShareableContent>& content,
                                             const std::vector<std::string>& calendarTitles,
                                             std::vector<std::string>& log);

    // The window of an application in a call: among windows of at least 10,000 square pixels,
    // those whose title names a meeting service when there are any, the largest (the first of
    // equals).
    static std::optional<WindowID> pickWindow(const std::vector<WindowChoice>& windows);

    // The window to record for a call of `bundleID`, read from the screen, or none.
    void captureFilter(const std::string& bundleID, std::function<void(std::optional<CallWindow>)> completion);

    const std::optional<LiveCall>& currentOffer() const { return m_offers.offering; }
    const CallOffers& offers() const { return m_offers; }

    std::function<std::optional<CallOffers::Blocker>()> blocker = [] { return std::nullopt; };
    std::function<void(const LiveCall&)> onOffer;
    std::function<void(const LiveCall&)> onDismiss;
    std::vector<std::string> calendarTitles;

private:
    void beginPass();
    void finishPass(std::set<std::string> micUsers, std::optional<ShareableContent> content);
    void apply(const CallOffers::Outcome& outcome);

    MainQueue& m_mainQueue;
    Clock& m_clock;
    MicrophoneUsers& m_users;
    ScreenSource& m_screens;
    CallOffers m_offers;
    std::optional<MainQueue::TimerID> m_timer;
    std::optional<MainQueue::TimerID> m_lobbyTimer;
    bool m_scanning = false;
    bool m_again = false;
    int m_scanRequests = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    SerialQueue m_work{"tovrin.call-watcher"}; // last: joins its worker before anything else goes
};

} // namespace tovrin
