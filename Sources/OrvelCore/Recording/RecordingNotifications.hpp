#pragma once

#include <functional>
#include <memory>
#include <string>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Platform/Notifier.hpp"

namespace tovrin {

// The system notifications of recordings. Each kind is posted under one fixed identifier, so
// that a newer notification of a kind replaces the older one. Nothing is posted by a
// command-line run: every operation does nothing unless the process is the application.
//
// Main thread only. The notifier's answers only log, except that a status nobody has
// decided yet comes back to the main queue to ask.
class RecordingNotifications {
public:
    static constexpr const char* recovered = "recovered";
    static constexpr const char* captureStalled = "capture-stalled";
    static constexpr const char* captureStopped = "capture-stopped";
    static constexpr const char* sourceEnded = "source-ended";
    static constexpr const char* microphoneFallback = "microphone-fallback";

    RecordingNotifications(Notifier& notifier, MainQueue& mainQueue, std::function<bool()> isApplication);
    ~RecordingNotifications();
    RecordingNotifications(const RecordingNotifications&) = delete;
    RecordingNotifications& operator=(const RecordingNotifications&) = delete;

    // Once, at the controller's construction: logs the status and asks when nobody has yet.
    void setUp();

    // Asks once per process; later calls do nothing.
    void requestAuthorization();

    // Posts at once (asking first, without waiting, when nobody has asked yet). A failure is
    // only logged.
    void post(const std::string& title, const std::string& body, const std::string& identifier);

    bool asked() const { return m_asked; }

    // The log text of a status value.
    static std::string statusText(int status);

private:
    void ask();

    Notifier& m_notifier;
    MainQueue& m_mainQueue;
    std::function<bool()> m_isApplication;
    bool m_asked = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace tovrin
