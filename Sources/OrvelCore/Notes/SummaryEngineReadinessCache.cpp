#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Notes/SummaryEngineServices.hpp"

namespace tovrin {

SummaryEngine::ReadinessCache::Probes SummaryEngine::ReadinessCache::Probes::live(const EngineHost& host,
                                                                                  AccountStore& account) {
    Probes probes;
    probes.findExecutable = [&host](const std::string& name,
                                    std::function<void(std::optional<std::filesystem::path>)> completion) {
        EngineStatus::findExecutable(host, name, false, std::move(completion));
    };
    probes.accountState = [&host, &account](const std::filesystem::path& executable, SummaryEngine engine,
                                            std::function<void(EngineStatus::Account)> completion) {
        EngineStatus::checkAccount(host, account, executable, engine, std::move(completion));
    };
    return probes;
}

SummaryEngine::ReadinessCache::ReadinessCache(MainQueue& queue, const Clock& clock, Probes probes)
    : m_queue(queue)
    , m_clock(clock)
    , m_probes(std::move(probes)) {}

void SummaryEngine::ReadinessCache::ready(SummaryEngine engine,
                                          std::function<void(std::optional<std::filesystem::path>)> completion) {
    if (const auto answer = m_answers.find(engine);
        answer != m_answers.end() && m_clock.uptime() - answer->second.at < freshFor) {
        m_queue.post(
            [completion = std::move(completion), executable = answer->second.executable] { completion(executable); });
        return;
    }
    if (const auto check = m_checks.find(engine); check != m_checks.end()) {
        check->second.push_back(std::move(completion));
        return;
    }
    startCheck(engine, std::move(completion));
}

std::optional<SummaryEngine::ReadinessCache::Problem> SummaryEngine::ReadinessCache::problem(SummaryEngine engine) const {
    const auto found = m_problems.find(engine);
    if (found == m_problems.end()) return std::nullopt;
    return found->second;
}

void SummaryEngine::ReadinessCache::checkReadiness(std::vector<SummaryEngine> engines,
                                                   std::function<void()> completion) {
    std::erase_if(engines, [](SummaryEngine engine) { return engine == included; });
    if (engines.empty()) {
        m_queue.post(std::move(completion));
        return;
    }
    const SummaryEngine engine = engines.front();
    engines.erase(engines.begin());
    auto rest = [this, alive = std::weak_ptr(m_alive), engines = std::move(engines),
                 completion = std::move(completion)](std::optional<std::filesystem::path>) mutable {
        if (alive.expired()) return;
        checkReadiness(std::move(engines), std::move(completion));
    };
    if (const auto check = m_checks.find(engine); check != m_checks.end()) {
        check->second.push_back(std::move(rest));
        return;
    }
    startCheck(engine, std::move(rest));
}

void SummaryEngine::ReadinessCache::startCheck(SummaryEngine engine, Waiter waiter) {
    m_checks[engine].push_back(std::move(waiter));
    probe(engine, [this, alive = std::weak_ptr(m_alive), engine](std::optional<std::filesystem::path> executable) {
        if (alive.expired()) return;
        auto waiters = std::move(m_checks[engine]);
        m_checks.erase(engine);
        m_answers[engine] = {executable, m_clock.uptime()};
        for (auto& waiting : waiters)
            waiting(executable);
    });
}

void SummaryEngine::ReadinessCache::probe(SummaryEngine engine, Waiter done) {
    const std::string name = engine == codex ? "codex" : "claude";
    m_probes.findExecutable(name, [this, alive = std::weak_ptr(m_alive), engine, name,
                                   done = std::move(done)](std::optional<std::filesystem::path> executable) mutable {
        if (alive.expired()) return;
        if (!executable) {
            Log::info("summary: " + name + " CLI not found");
            m_problems[engine] = Problem::notFound;
            return done(std::nullopt);
        }
        m_probes.accountState(
            *executable, engine,
            [this, alive = std::weak_ptr(m_alive), engine, name, executable = *executable,
             done = std::move(done)](EngineStatus::Account state) {
                if (alive.expired()) return;
                if (!EngineStatus::isReady(engine, state)) {
                    Log::info("summary: " + name + " CLI is not signed in");
                    m_problems[engine] = Problem::signedOut;
                    return done(std::nullopt);
                }
                m_problems.erase(engine);
                done(executable);
            });
    });
}

} // namespace tovrin
