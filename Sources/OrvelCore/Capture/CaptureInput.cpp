#include "OrvelCore/Capture/CaptureInput.hpp"

#include <atomic>
#include <mutex>

#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

namespace {

// The handlers of the running capture, swapped under a lock so that a stream that stays open
// between captures never calls into a capture that has ended.
class HandlerSlot {
public:
    void set(CaptureInput::Handlers handlers) {
        std::lock_guard lock(m_mutex);
        m_handlers = std::move(handlers);
    }
    void clear() { set({}); }

    AudioStreamHandlers streamHandlers() {
        return {.onBuffer =
                    [this](const AudioBuffer& buffer) {
                        std::lock_guard lock(m_mutex);
                        if (m_handlers.onBuffer) m_handlers.onBuffer(buffer);
                    },
                .onRouteChanged = [this] { routeChanged(); },
                .onFailed =
                    [this](std::exception_ptr) {
                        m_failed = true;
                        routeChanged();
                    }};
    }

    bool failed() const { return m_failed; }
    void resetFailure() { m_failed = false; }

private:
    void routeChanged() {
        std::lock_guard lock(m_mutex);
        if (m_handlers.onRouteChanged) m_handlers.onRouteChanged();
    }

    std::mutex m_mutex;
    CaptureInput::Handlers m_handlers;
    std::atomic<bool> m_failed = false;
};

AudioStreamRequest dictationRequest(const std::optional<std::string>& deviceUID, AudioDelivery delivery) {
    return {.deviceUID = deviceUID,
            .format = {.sampleRate = 0, .channels = 0}, // the device's own; converted by the capture
            .fragment = CaptureInput::fragment,
            .delivery = delivery,
            .startCorked = false,
            .streamName = "Dictation"};
}

// Opens a stream at every start and closes it at every stop ("hal", and "engine" with the
// blocking reader).
class OpenEachTimeInput final : public CaptureInput {
public:
    OpenEachTimeInput(AudioSource& source, AudioDelivery delivery)
        : m_source(source)
        , m_delivery(delivery) {}

    void start(const std::optional<std::string>& deviceUID, Handlers handlers) override {
        m_stream.reset();
        m_slot.set(std::move(handlers));
        try {
            m_stream = m_source.open(dictationRequest(deviceUID, m_delivery), m_slot.streamHandlers());
        } catch (...) {
            m_slot.clear();
            throw;
        }
    }

    void stop() override {
        m_stream.reset();
        m_slot.clear();
    }

private:
    AudioSource& m_source;
    AudioDelivery m_delivery;
    HandlerSlot m_slot; // outlives the stream, which calls into it
    std::unique_ptr<AudioStream> m_stream;
};

// Keeps one stream open and paused between captures, so the first buffer of a dictation
// comes sooner; it is opened again when another device is wanted or when it died.
class PreparedInput final : public CaptureInput {
public:
    explicit PreparedInput(AudioSource& source)
        : m_source(source) {}

    void start(const std::optional<std::string>& deviceUID, Handlers handlers) override {
        if (m_stream && (m_slot.failed() || m_openedFor != deviceUID)) m_stream.reset();
        m_slot.set(std::move(handlers));
        try {
            if (!m_stream) {
                m_slot.resetFailure();
                m_stream = m_source.open(dictationRequest(deviceUID, AudioDelivery::callback), m_slot.streamHandlers());
                m_openedFor = deviceUID;
                return;
            }
            m_stream->setCorked(false);
        } catch (...) {
            m_slot.clear();
            m_stream.reset();
            throw;
        }
    }

    void stop() override {
        if (m_stream) {
            try {
                m_stream->setCorked(true);
            } catch (const std::exception& error) {
                Log::warning(std::string("dictation: cannot pause the microphone: ") + error.what());
                m_stream.reset();
            }
        }
        m_slot.clear();
    }

private:
    AudioSource& m_source;
    HandlerSlot m_slot;
    std::optional<std::string> m_openedFor;
    std::unique_ptr<AudioStream> m_stream;
};

} // namespace

std::unique_ptr<CaptureInput> CaptureInput::make(CaptureMode mode, AudioSource& source) {
    switch (mode) {
    case CaptureMode::engine: return std::make_unique<OpenEachTimeInput>(source, AudioDelivery::blockingRead);
    case CaptureMode::hal: return std::make_unique<OpenEachTimeInput>(source, AudioDelivery::callback);
    case CaptureMode::prepared: return std::make_unique<PreparedInput>(source);
    }
    return std::make_unique<OpenEachTimeInput>(source, AudioDelivery::callback);
}

} // namespace tovrin
