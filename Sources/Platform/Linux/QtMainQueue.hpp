#pragma once

#include <QObject>

#include <atomic>
#include <map>

#include "OrvelCore/Foundation/MainQueue.hpp"

class QTimer;

namespace tovrin {

// The main queue on the Qt event loop of the application (or of a command-line command's
// QCoreApplication). Make it on the main thread after the application object exists.
// Timers are Qt timers owned by the main thread; calls from other threads are handed to it.
class QtMainQueue final : public MainQueue {
public:
    QtMainQueue();
    ~QtMainQueue() override;

    void post(Task task) override;
    TimerID after(std::chrono::nanoseconds delay, Task task) override;
    TimerID every(std::chrono::nanoseconds interval, Task task) override;
    void cancel(TimerID timer) override;
    void runUntil(const std::function<bool()>& done) override;
    bool isMainThread() const override;

private:
    TimerID start(std::chrono::nanoseconds delay, bool repeating, Task task);
    void startOnMainThread(TimerID id, std::chrono::nanoseconds delay, bool repeating, Task task);
    void cancelOnMainThread(TimerID id);

    QObject m_context;
    std::atomic<TimerID> m_lastTimer{0};
    std::map<TimerID, QTimer*> m_timers; // main thread only
};

} // namespace tovrin
