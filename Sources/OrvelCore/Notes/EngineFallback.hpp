#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "OrvelCore/Notes/SummaryEngineServices.hpp"

namespace tovrin {

// The fall-back order of a notes request: the engines of a plan, tried one after the other.
// A turn goes to the hosted AI directly and to a command-line agent once the readiness cache
// finds it ready; an agent that is not ready passes the turn on. The loop ends when a turn
// does not call `next` again, or when no engine is left or the run is stopped (`exhausted`).
// Main thread; `Loop` is the derived class, kept alive by its own shared pointer while a
// turn is out.
template <class Loop>
class EngineFallback : public std::enable_shared_from_this<Loop> {
public:
    virtual ~EngineFallback() = default;

    // Gives the turn to the next engine.
    void next() {
        if (m_index == m_engines.size() || m_stop.stop_requested()) return exhausted();
        const SummaryEngine engine = m_engines[m_index++];
        starting(engine);
        if (engine == SummaryEngine::included) return hosted();
        m_services.readiness.ready(
            engine, [self = this->shared_from_this(), engine](std::optional<std::filesystem::path> executable) {
                EngineFallback& loop = *self;
                if (!executable) {
                    loop.unavailable(engine);
                    return loop.next();
                }
                loop.agent(engine, *executable);
            });
    }

protected:
    EngineFallback(const SummaryEngine::Services& services, std::vector<SummaryEngine> engines, std::stop_token stop)
        : m_services(services)
        , m_stop(std::move(stop))
        , m_engines(std::move(engines)) {}

    // No engine is left, or the run was stopped.
    virtual void exhausted() = 0;
    // The turn of the hosted AI.
    virtual void hosted() = 0;
    // The turn of a command-line agent that is ready.
    virtual void agent(SummaryEngine engine, const std::filesystem::path& executable) = 0;
    // Before each turn.
    virtual void starting(SummaryEngine) {}
    // An agent that is not installed or not signed in, just before the next turn.
    virtual void unavailable(SummaryEngine) {}

    const SummaryEngine::Services& m_services;
    std::stop_token m_stop;

private:
    std::vector<SummaryEngine> m_engines;
    std::size_t m_index = 0;
};

} // namespace tovrin
