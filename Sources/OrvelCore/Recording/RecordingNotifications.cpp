#include "OrvelCore/Recording/RecordingNotifications.hpp"

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

RecordingNotifications::RecordingNotifications(Notifier& notifier, MainQueue& mainQueue,
                                               std::function<bool()> isApplication)
    : m_notifier(notifier)
    , m_mainQueue(mainQueue)
    , m_isApplication(std::move(isApplication)) {}

RecordingNotifications::~RecordingNotifications() {
    m_alive.reset();
}

std::string RecordingNotifications::statusText(int status) {
    switch (status) {
    case Notifier::notDetermined: return "not asked yet";
    case Notifier::denied:
        return "no notification server answers on the session bus; Tovrin says everything in the app too";
    case Notifier::authorized: return "allowed";
    case Notifier::provisional: return "allowed quietly";
    case Notifier::ephemeral: return "allowed for now";
    default: return "unknown (" + std::to_string(status) + ")";
    }
}

void RecordingNotifications::setUp() {
    if (!m_isApplication()) return;
    m_notifier.readStatus([this, alive = std::weak_ptr(m_alive)](int status) {
        Log::info("notifications: " + statusText(status));
        if (status != Notifier::notDetermined) return;
        m_mainQueue.post([this, alive] {
            if (!alive.expired()) requestAuthorization();
        });
    });
}

void RecordingNotifications::requestAuthorization() {
    if (!m_isApplication() || m_asked) return;
    ask();
}

void RecordingNotifications::ask() {
    m_asked = true;
    m_notifier.requestAuthorization([](bool granted, Notifier::Failure failure) {
        if (failure) {
            Log::warning("notifications: " + *failure);
            return;
        }
        if (!granted) Log::info("notifications: not allowed; problems show in the pill only");
    });
}

void RecordingNotifications::post(const std::string& title, const std::string& body, const std::string& identifier) {
    if (!m_isApplication()) return;
    if (!m_asked) ask();
    // A body may quote an error from a service or a file; it gets the log's redaction.
    m_notifier.post({Log::redact(title), Log::redact(body), identifier}, [](Notifier::Failure failure) {
        if (failure) Log::warning("notifications: " + *failure);
    });
}

} // namespace tovrin
