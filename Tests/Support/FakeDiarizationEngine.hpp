#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "OrvelCore/Platform/DiarizationEngine.hpp"

namespace tovrin {

// A diarization engine that answers with a fixed result (or fails), and remembers how it was
// built, what it was given and whether it was unloaded.
class FakeDiarizationEngine final : public DiarizationEngine {
public:
    DiarizationResult result;
    bool fails = false;
    std::size_t samplesSeen = 0;

    using DiarizationEngine::diarize;
    DiarizationResult diarize(std::span<const float> samples) override {
        samplesSeen = samples.size();
        if (fails) throw DiarizationError("diarization failed");
        return result;
    }
    void unload() override {
        std::lock_guard lock(m_mutex);
        m_unloaded = true;
        m_changed.notify_all();
    }
    // Waits up to a second for the unload that is started without being waited for.
    bool waitForUnload() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(1), [&] { return m_unloaded; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_unloaded = false;
};

class FakeDiarizationEngineFactory final : public DiarizationEngineFactory {
public:
    std::shared_ptr<FakeDiarizationEngine> engine = std::make_shared<FakeDiarizationEngine>();
    bool fails = false;
    std::atomic<int> built{0};
    DiarizationConfiguration configuration;

    std::shared_ptr<DiarizationEngine> make(const DiarizationConfiguration& given) override {
        if (fails) throw DiarizationError("no engine");
        configuration = given;
        ++built;
        return engine;
    }
};

} // namespace tovrin
