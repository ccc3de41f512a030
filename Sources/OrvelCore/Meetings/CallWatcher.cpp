#include "OrvelCore/Meetings/CallWatcher.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Processing/MeetingApp.hpp"
#include "OrvelCore/Meetings/MeetingCaptureTarget.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Platform/MicrophoneUsers.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

constexpr auto passPeriod = 3s;
constexpr double shortestWake = 0.05;

std::optional<ShareableContent> readWindows(ScreenSource& screens) {
    try {
        return screens.shareableContent(WindowScope::onScreenOnly);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool readsWindows(const std::string& bundleID) {
    return bundleID == "com.tinyspeck.slackmacgap" || MeetingApp::isBrowser(bundleID);
}

double windowArea(const WindowInfo& window) {
    return static_cast<double>(window.frame.area());
}

} // namespace

CallWatcher::CallWatcher(MainQueue& mainQueue, Clock& clock, MicrophoneUsers& users, ScreenSource& screens)
    : m_mainQueue(mainQueue)
    , m_clock(clock)
    , m_users(users)
    , m_screens(screens) {}

CallWatcher::~CallWatcher() {
    m_alive.reset();
    if (m_timer) m_mainQueue.cancel(*m_timer);
    if (m_lobbyTimer) m_mainQueue.cancel(*m_lobbyTimer);
}

void CallWatcher::start() {
    if (m_timer) return;
    std::weak_ptr<int> alive = m_alive;
    m_users.start([this, alive] {
        m_mainQueue.post([this, alive] {
            if (!alive.expired()) scan();
        });
    });
    m_timer = m_mainQueue.every(passPeriod, [this] { scan(); });
    scan();
    Log::info("call: watching for calls using the mic");
}

void CallWatcher::scan() {
    ++m_scanRequests;
    if (m_scanning) {
        m_again = true;
        return;
    }
    beginPass();
}

void CallWatcher::beginPass() {
    m_scanning = true;
    std::weak_ptr<int> alive = m_alive;
    m_work.post([this, alive] {
        std::set<std::string> micUsers = m_users.current();
        std::optional<ShareableContent> content = readWindows(m_screens);
        m_mainQueue.post([this, alive, micUsers = std::move(micUsers), content = std::move(content)]() mutable {
            if (!alive.expired()) finishPass(std::move(micUsers), std::move(content));
        });
    });
}

void CallWatcher::finishPass(std::set<std::string> micUsers, std::optional<ShareableContent> content) {
    std::vector<std::string> log;
    const std::vector<LiveCall> calls = detectCalls(micUsers, content, calendarTitles, log);
    m_scanning = false;
    for (const std::string& line : log)
        Log::info(line);
    const double now = std::chrono::duration<double>(m_clock.uptime()).count();
    apply(m_offers.decide(calls, blocker ? blocker() : std::nullopt, now));
    if (m_again) {
        m_again = false;
        beginPass();
    }
}

std::vector<LiveCall> CallWatcher::detectCalls(const std::set<std::string>& micUsers,
                                               const std::optional<ShareableContent>& content,
                                               const std::vector<std::string>& calendarTitles,
                                               std::vector<std::string>& log) {
    std::vector<LiveCall> calls;
    std::vector<std::string> byWindows;
    for (const std::string& bundleID : micUsers) { // a set: ascending order
        if (auto name = MeetingApp::name(bundleID, {}, std::nullopt)) {
            calls.push_back({bundleID, *name});
            continue;
        }
        if (readsWindows(bundleID)) byWindows.push_back(bundleID);
    }
    if (!content) {
        if (!byWindows.empty()) {
            std::string joined;
            for (const std::string& bundleID : byWindows)
                joined += (joined.empty() ? "" : ", ") + bundleID;
            log.push_back("call: " + joined + " using the mic; its windows can't be read");
        }
        return calls;
    }

    for (const std::string& bundleID : byWindows) {
        std::optional<std::string> url;
        std::vector<std::string> titles;
        for (const WindowInfo& window : content->windows) {
            if (MeetingApp::bundleID(window.application.applicationID) != bundleID) continue;
            if (!url) url = window.application.name;
            if (!window.title.empty()) titles.push_back(window.title);
        }
        const std::optional<std::string_view> address = url ? std::optional<std::string_view>(*url) : std::nullopt;
        if (auto name = MeetingApp::name(bundleID, titles, address)) calls.push_back({bundleID, *name});
    }

    for (const WindowInfo& window : content->windows) {
        if (window.layer != 0 || window.application.applicationID.empty()) continue;
        if (windowArea(window) < MeetingCaptureTarget::smallestArea) continue;
        const std::string bundleID = MeetingApp::bundleID(window.application.applicationID);
        const auto name = MeetingApp::name(bundleID, {window.title}, std::nullopt);
        if (!name) continue;
        if (std::any_of(calls.begin(), calls.end(), [&](const LiveCall& call) { return call.bundleID == bundleID; }))
            continue;
        const std::string lowerTitle = Unicode::lowercased(window.title);
        std::string calendarTitle;
        for (const std::string& each : calendarTitles) {
            if (each.empty()) continue;
            if (lowerTitle.find(Unicode::lowercased(each)) == std::string::npos) continue;
            calendarTitle = each;
            break;
        }
        const MeetingCaptureTarget::Window described{window.id, bundleID, window.title, windowArea(window)};
        const bool byTitle =
            MeetingCaptureTarget::choose(*name, calendarTitle, {described}, {described}, false) == described;
        if (byTitle || MeetingCaptureTarget::isCallWindow(bundleID, window.title, described.area))
            calls.push_back({bundleID, *name});
    }
    return calls;
}

void CallWatcher::apply(const CallOffers::Outcome& outcome) {
    for (const std::string& line : outcome.log)
        Log::info(line);
    if (outcome.decision) {
        const auto& decision = *outcome.decision;
        if (decision.kind == CallOffers::Decision::Kind::offer && onOffer) onOffer(decision.call);
        if (decision.kind == CallOffers::Decision::Kind::dismiss && onDismiss) onDismiss(decision.call);
    }
    if (m_lobbyTimer) m_mainQueue.cancel(*m_lobbyTimer);
    m_lobbyTimer.reset();
    if (!outcome.wakeAt) return;
    const double now = std::chrono::duration<double>(m_clock.uptime()).count();
    const double delay = std::max(*outcome.wakeAt - now, shortestWake);
    std::weak_ptr<int> alive = m_alive;
    m_lobbyTimer = m_mainQueue.after(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                         std::chrono::duration<double>(delay)),
                                     [this, alive] {
                                         if (alive.expired()) return;
                                         m_lobbyTimer.reset();
                                         scan();
                                     });
}

std::optional<LiveCall> CallWatcher::resolveOffer(bool taken) {
    if (!m_offers.offering) return std::nullopt;
    const LiveCall call = *m_offers.offering;
    m_offers.offering.reset();
    Log::info("call: " + call.meeting + " offer " + (taken ? "taken: recording it" : "dismissed") +
              "; not offered again for this call");
    scan();
    return call;
}

std::optional<WindowID> CallWatcher::pickWindow(const std::vector<WindowChoice>& windows) {
    std::vector<const WindowChoice*> kept;
    for (const WindowChoice& window : windows)
        if (window.area >= MeetingCaptureTarget::smallestArea) kept.push_back(&window);
    std::vector<const WindowChoice*> named;
    for (const WindowChoice* window : kept) {
        const std::string title = Unicode::lowercased(window->title.value_or(""));
        const auto patterns = MeetingApp::patterns();
        if (std::any_of(patterns.begin(), patterns.end(),
                        [&](const MeetingApp::Pattern& row) { return title.find(row.pattern) != std::string::npos; }))
            named.push_back(window);
    }
    const auto& from = named.empty() ? kept : named;
    const WindowChoice* best = nullptr;
    for (const WindowChoice* window : from)
        if (!best || window->area > best->area) best = window;
    if (!best) return std::nullopt;
    return best->id;
}

void CallWatcher::captureFilter(const std::string& bundleID, std::function<void(std::optional<CallWindow>)> completion) {
    std::weak_ptr<int> alive = m_alive;
    m_work.post([this, alive, bundleID, completion = std::move(completion)]() mutable {
        std::optional<ShareableContent> content = readWindows(m_screens);
        m_mainQueue.post([alive, bundleID, content = std::move(content), completion = std::move(completion)] {
            if (alive.expired()) return;
            if (!content) return completion(std::nullopt);
            const bool browser = MeetingApp::isBrowser(bundleID);
            std::vector<WindowChoice> choices;
            for (const WindowInfo& window : content->windows) {
                if (window.layer != 0 || MeetingApp::bundleID(window.application.applicationID) != bundleID) continue;
                if (browser && !MeetingCaptureTarget::isCallWindow(bundleID, window.title, windowArea(window)))
                    continue;
                choices.push_back({window.id, window.title, windowArea(window)});
            }
            const auto picked = pickWindow(choices);
            if (!picked) return completion(std::nullopt);
            for (const WindowInfo& window : content->windows)
                if (window.id == *picked) return completion(CallWindow{window, *content});
            completion(std::nullopt);
        });
    });
}

} // namespace tovrin
