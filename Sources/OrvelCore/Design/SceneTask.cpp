#include "OrvelCore/Design/SceneTask.hpp"

#include <algorithm>

namespace tovrin {

void SceneTimers::arm(std::chrono::nanoseconds delay, std::coroutine_handle<> scene) {
    const std::uint64_t order = m_nextOrder++;
    const auto timer = m_mainQueue.after(delay, [this, life = m_life, order] {
        if (!*life) return;
        const auto it = std::ranges::find(m_pending, order, &Pending::order);
        if (it == m_pending.end()) return;
        const auto resumed = it->scene;
        reach(it->due);
        m_pending.erase(it);
        resumed.resume();
    });
    m_pending.push_back({timer, scene, order, sceneTime() + delay});
}

void SceneTimers::reach(std::chrono::nanoseconds due) {
    // Sleeps of several scenes overlap: the time only goes forward.
    if (due > sceneTime()) m_sceneTime.store(due.count());
}

void SceneTimers::cancelAll() {
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (const auto& sleep : pending) {
        m_mainQueue.cancel(sleep.timer);
        m_mainQueue.post([this, life = m_life, scene = sleep.scene, due = sleep.due] {
            if (!*life) return;
            reach(due);
            scene.resume();
        });
    }
}

} // namespace tovrin
