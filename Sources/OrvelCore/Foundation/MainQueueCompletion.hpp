#pragma once

#include <utility>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Result.hpp"

namespace tovrin {

// The completion handler of an operation that may end by more than one path: the first
// `complete` posts its result to the handler on the main queue, and every later one does
// nothing, so the handler runs exactly once. Used on one thread at a time, like the
// operation that owns it.
template <class T>
class MainQueueCompletion {
public:
    MainQueueCompletion(MainQueue& queue, Completion<T> completion)
        : m_queue(queue)
        , m_completion(std::move(completion)) {}

    void complete(Result<T> result) {
        if (!m_completion) return;
        auto completion = std::exchange(m_completion, nullptr);
        m_queue.post([completion = std::move(completion), result = std::move(result)]() mutable {
            completion(std::move(result));
        });
    }

    // True until the first `complete`.
    bool pending() const { return m_completion != nullptr; }

private:
    MainQueue& m_queue;
    Completion<T> m_completion;
};

// Calls `completion` with `value` on the main queue, for work that ends on another thread;
// nothing happens when there is no completion.
template <class Handler, class Value>
void postCompletion(MainQueue& queue, Handler completion, Value value) {
    queue.post([completion = std::move(completion), value = std::move(value)]() mutable {
        if (completion) completion(std::move(value));
    });
}

} // namespace tovrin
