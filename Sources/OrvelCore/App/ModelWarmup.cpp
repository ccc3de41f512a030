#include "OrvelCore/App/ModelWarmup.hpp"

#include <algorithm>
#include <utility>

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/StartupFailure.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"

namespace tovrin {
namespace {

// A start-up failure's message, else the error's description.
std::string failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const StartupFailure& failure) {
        return failure.message();
    } catch (...) {
        return describeError(error);
    }
}

} // namespace

ModelWarmup::ModelWarmup(MainQueue& mainQueue, Steps steps)
    : m_mainQueue(mainQueue)
    , m_steps(std::move(steps)) {}

ModelWarmup::~ModelWarmup() {
    m_alive.reset();
}

void ModelWarmup::start() {
    if (m_started) return;
    m_started = true;
    waitForAccess();
}

void ModelWarmup::waitForAccess() {
    if (m_steps.hasAccess && !m_steps.hasAccess()) {
        m_mainQueue.after(accessPollInterval, [this, alive = std::weak_ptr(m_alive)] {
            if (!alive.expired()) waitForAccess();
        });
        return;
    }
    attempt();
}

void ModelWarmup::attempt() {
    ++m_attempts;
    m_steps.warmUp([this, alive = std::weak_ptr(m_alive)](Result<void> result) {
        if (!alive.expired()) finished(std::move(result));
    });
}

void ModelWarmup::finished(Result<void> result) {
    if (result.ok()) {
        m_warm = true;
        try {
            if (m_steps.whenWarm) m_steps.whenWarm();
        } catch (...) {
            Log::info(failureText(std::current_exception()));
            if (m_steps.onTapDisabled) m_steps.onTapDisabled();
        }
        return;
    }
    if (m_delay.count() == 0) m_delay = firstRetryDelay;
    Log::info("warmup failed: " + describeError(result.error()) + "; retrying in " + std::to_string(m_delay.count()) +
              "s");
    if (m_steps.onFailed) m_steps.onFailed();
    m_retry = m_mainQueue.after(m_delay, [this, alive = std::weak_ptr(m_alive)] {
        if (alive.expired()) return;
        m_retry.reset();
        m_delay = std::min(m_delay * 2, longestRetryDelay);
        if (m_steps.onLoading) m_steps.onLoading();
        attempt();
    });
}

void ModelWarmup::retryNow() {
    if (m_warm || !m_retry) return;
    m_mainQueue.cancel(*std::exchange(m_retry, std::nullopt));
    Log::info("warmup: retrying now");
    if (m_steps.onLoading) m_steps.onLoading();
    attempt();
}

} // namespace tovrin
