#include "Platform/Linux/QtMainQueue.hpp"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace tovrin {

QtMainQueue::QtMainQueue() = default;

QtMainQueue::~QtMainQueue() {
    for (auto& [id, timer] : m_timers)
        delete timer;
}

void QtMainQueue::post(Task task) {
    // Qt frees its copy of the functor on whichever thread lets go of it last, which can be
    // the posting thread when the main thread was quick. The task is taken out and dropped
    // where it runs, so what it holds is always released on the main thread.
    QMetaObject::invokeMethod(
        &m_context,
        [task = std::move(task)]() mutable {
            Task run;
            run.swap(task);
            run();
        },
        Qt::QueuedConnection);
}

MainQueue::TimerID QtMainQueue::after(std::chrono::nanoseconds delay, Task task) {
    return start(delay, false, std::move(task));
}

MainQueue::TimerID QtMainQueue::every(std::chrono::nanoseconds interval, Task task) {
    return start(interval, true, std::move(task));
}

MainQueue::TimerID QtMainQueue::start(std::chrono::nanoseconds delay, bool repeating, Task task) {
    const TimerID id = ++m_lastTimer;
    if (isMainThread()) {
        startOnMainThread(id, delay, repeating, std::move(task));
    } else {
        post([this, id, delay, repeating, task = std::move(task)]() mutable {
            startOnMainThread(id, delay, repeating, std::move(task));
        });
    }
    return id;
}

void QtMainQueue::startOnMainThread(TimerID id, std::chrono::nanoseconds delay, bool repeating, Task task) {
    auto* timer = new QTimer(&m_context);
    timer->setSingleShot(!repeating);
    timer->setTimerType(Qt::PreciseTimer);
    const auto milliseconds =
        std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, std::chrono::nanoseconds(0)));
    timer->setInterval(
        std::chrono::milliseconds(repeating ? std::max<long long>(milliseconds.count(), 1) : milliseconds.count()));
    QObject::connect(timer, &QTimer::timeout, &m_context, [this, id, repeating, task = std::move(task)] {
        if (!repeating) cancelOnMainThread(id);
        task();
    });
    m_timers[id] = timer;
    timer->start();
}

void QtMainQueue::cancel(TimerID timer) {
    if (isMainThread()) {
        cancelOnMainThread(timer);
        return;
    }
    post([this, timer] { cancelOnMainThread(timer); });
}

void QtMainQueue::cancelOnMainThread(TimerID id) {
    const auto it = m_timers.find(id);
    if (it == m_timers.end()) return;
    it->second->stop();
    it->second->deleteLater();
    m_timers.erase(it);
}

void QtMainQueue::runUntil(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

bool QtMainQueue::isMainThread() const {
    return QThread::currentThread() == m_context.thread();
}

} // namespace tovrin
