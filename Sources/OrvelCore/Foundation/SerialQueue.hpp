#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tovrin {

class MainQueue;

// One worker thread that runs tasks first in, first out; a task sees the writes of every
// task posted before it. It stands for a named serial queue or an actor: the state such a
// queue guards is touched only from its tasks.
//
// `post` may be called from any thread, including from a task of this queue. Destruction
// waits for the task that is running and for the tasks already posted, then joins the
// worker, so an owner declares its queue last and the queue goes first.
class SerialQueue {
public:
    using Task = std::function<void()>;

    explicit SerialQueue(std::string name);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(Task task);

    // True when called from this queue's worker thread.
    bool isCurrent() const;

    const std::string& name() const { return m_name; }

    // Tasks posted to any serial queue of the process that have not finished yet. Tests wait
    // for it to reach zero before they take down what those tasks use.
    static int outstandingTasks();

    // Turns the main queue until no serial queue has work left and what their tasks posted
    // back has run, or until `limit` has passed. A command calls it before its main queue
    // goes, so that no worker still finishing posts to a queue that is gone.
    static void settle(MainQueue& mainQueue, std::chrono::milliseconds limit);

private:
    void runWorker();

    std::string m_name;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace tovrin
