#include "Support/FakeAudioSource.hpp"

#include <stdexcept>

namespace tovrin {

class FakeAudioSource::Stream final : public AudioStream {
public:
    Stream(FakeAudioSource& source, std::shared_ptr<StreamState> state)
        : m_source(source)
        , m_state(std::move(state)) {}
    ~Stream() override {
        std::lock_guard calling(m_state->calling);
        std::lock_guard lock(m_source.m_mutex);
        m_state->open = false;
    }
    AudioFormat format() const override { return m_state->format; }
    std::string deviceUID() const override { return m_state->request.deviceUID.value_or("default"); }
    void setCorked(bool corked) override {
        std::lock_guard lock(m_source.m_mutex);
        m_state->corked = corked;
    }

private:
    FakeAudioSource& m_source;
    std::shared_ptr<StreamState> m_state;
};

std::unique_ptr<AudioStream> FakeAudioSource::open(const AudioStreamRequest& request, AudioStreamHandlers handlers) {
    std::lock_guard lock(m_mutex);
    if (openError) std::rethrow_exception(openError);
    auto state = std::make_shared<StreamState>();
    state->request = request;
    state->format = {request.format.sampleRate > 0 ? request.format.sampleRate : deviceFormat.sampleRate,
                     request.format.channels > 0 ? request.format.channels : deviceFormat.channels};
    state->handlers = std::move(handlers);
    state->corked = request.startCorked;
    m_streams.push_back(state);
    return std::make_unique<Stream>(*this, state);
}

std::vector<std::shared_ptr<FakeAudioSource::StreamState>> FakeAudioSource::liveStreams() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<StreamState>> live;
    for (const auto& state : m_streams) {
        if (state->open && !state->corked) live.push_back(state);
    }
    return live;
}

template <class Call>
void FakeAudioSource::callEach(const std::optional<std::optional<std::string>>& deviceUID, Call call) {
    for (const auto& state : liveStreams()) {
        if (deviceUID && state->request.deviceUID != *deviceUID) continue;
        std::lock_guard calling(state->calling);
        {
            std::lock_guard lock(m_mutex);
            if (!state->open || state->corked) continue;
        }
        call(*state);
    }
}

void FakeAudioSource::deliver(const std::vector<float>& samples, std::chrono::nanoseconds uptime) {
    callEach(std::nullopt, [&](StreamState& state) {
        if (state.handlers.onBuffer) state.handlers.onBuffer({samples, state.format, uptime});
    });
}

void FakeAudioSource::deliverTo(const std::optional<std::string>& deviceUID, const std::vector<float>& samples,
                                std::chrono::nanoseconds uptime) {
    callEach(std::optional(deviceUID), [&](StreamState& state) {
        if (state.handlers.onBuffer) state.handlers.onBuffer({samples, state.format, uptime});
    });
}

void FakeAudioSource::changeRoute() {
    callEach(std::nullopt, [](StreamState& state) {
        if (state.handlers.onRouteChanged) state.handlers.onRouteChanged();
    });
}

void FakeAudioSource::failStreams() {
    callEach(std::nullopt, [](StreamState& state) {
        if (state.handlers.onFailed) state.handlers.onFailed(std::make_exception_ptr(std::runtime_error("gone")));
    });
}

std::vector<FakeAudioSource::Opened> FakeAudioSource::opened() const {
    std::lock_guard lock(m_mutex);
    std::vector<Opened> list;
    for (const auto& state : m_streams)
        list.push_back({state->request, state->open, state->corked});
    return list;
}

std::size_t FakeAudioSource::openStreamCount() const {
    std::lock_guard lock(m_mutex);
    std::size_t count = 0;
    for (const auto& state : m_streams)
        count += state->open ? 1 : 0;
    return count;
}

} // namespace tovrin
