#include "Platform/Linux/PulseAudioSource.hpp"

#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tovrin {

namespace {

constexpr std::uint32_t defaultRate = 48000;
constexpr std::uint8_t defaultChannels = 2;

std::chrono::nanoseconds steadyNow() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

// The capture time of the first frame of a buffer that is being read now.
std::chrono::nanoseconds captureTime(std::size_t frames, int rate, pa_usec_t latency) {
    const auto duration = std::chrono::nanoseconds(static_cast<long long>(frames) * 1'000'000'000LL / rate);
    return steadyNow() - duration - std::chrono::microseconds(latency);
}

// A record stream that hands its audio over on the connection's event thread.
class CallbackStream final : public AudioStream {
public:
    CallbackStream(PulseConnection& connection, const AudioStreamRequest& request, AudioStreamHandlers handlers)
        : m_connection(connection)
        , m_handlers(std::move(handlers)) {
        m_connection.withContext([&](pa_context* context) { open(context, request); });
    }

    ~CallbackStream() override {
        m_connection.withContext([&](pa_context*) { closeLocked(); });
    }

    AudioFormat format() const override { return m_format; }
    std::string deviceUID() const override {
        std::string name;
        m_connection.withContext([&](pa_context*) {
            if (const char* device = m_stream ? pa_stream_get_device_name(m_stream) : nullptr) name = device;
        });
        return name;
    }

    void setCorked(bool corked) override {
        m_connection.withContext([&](pa_context*) {
            if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY) {
                throw AudioSourceError(AudioSourceError::Case::openFailed, "the capture stream is closed");
            }
            // What the server still holds from before the pause belongs to no capture.
            if (!corked) m_connection.wait(pa_stream_flush(m_stream, nullptr, nullptr));
            m_connection.wait(pa_stream_cork(m_stream, corked ? 1 : 0, nullptr, nullptr));
        });
    }

private:
    void open(pa_context* context, const AudioStreamRequest& request) {
        pa_sample_spec sampleFormat{
            PA_SAMPLE_FLOAT32LE,
            request.format.sampleRate > 0 ? static_cast<std::uint32_t>(request.format.sampleRate) : defaultRate,
            request.format.channels > 0 ? static_cast<std::uint8_t>(request.format.channels) : defaultChannels};
        int flags = PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING;
        if (request.format.sampleRate <= 0) flags |= PA_STREAM_FIX_RATE;
        if (request.format.channels <= 0) flags |= PA_STREAM_FIX_CHANNELS;
        if (request.startCorked) flags |= PA_STREAM_START_CORKED;

        m_stream = pa_stream_new(context, request.streamName.c_str(), &sampleFormat, nullptr);
        if (!m_stream)
            throw AudioSourceError(AudioSourceError::Case::openFailed, pa_strerror(pa_context_errno(context)));
        pa_stream_set_state_callback(
            m_stream, [](pa_stream*, void* self) { static_cast<CallbackStream*>(self)->stateChanged(); }, this);
        pa_stream_set_read_callback(
            m_stream, [](pa_stream*, std::size_t, void* self) { static_cast<CallbackStream*>(self)->readable(); },
            this);
        pa_stream_set_moved_callback(
            m_stream, [](pa_stream*, void* self) { static_cast<CallbackStream*>(self)->moved(); }, this);

        const auto fragmentMicroseconds = static_cast<pa_usec_t>(request.fragment.count()) * 1000;
        const pa_buffer_attr attributes{
            static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
            static_cast<std::uint32_t>(-1),
            static_cast<std::uint32_t>(pa_usec_to_bytes(fragmentMicroseconds, &sampleFormat))};
        const char* device = request.deviceUID ? request.deviceUID->c_str() : nullptr;
        if (pa_stream_connect_record(m_stream, device, &attributes, static_cast<pa_stream_flags_t>(flags)) < 0) {
            const std::string reason = pa_strerror(pa_context_errno(context));
            closeLocked();
            throw AudioSourceError(AudioSourceError::Case::openFailed,
                                   "cannot record " + deviceName(request) + ": " + reason);
        }
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            if (state == PA_STREAM_READY) break;
            if (!PA_STREAM_IS_GOOD(state)) {
                const int error = pa_context_errno(context);
                closeLocked();
                throw AudioSourceError(error == PA_ERR_NOENTITY ? AudioSourceError::Case::noDevice
                                                                : AudioSourceError::Case::openFailed,
                                       "cannot record " + deviceName(request) + ": " + pa_strerror(error));
            }
            pa_threaded_mainloop_wait(m_connection.loop());
        }
        const pa_sample_spec* actual = pa_stream_get_sample_spec(m_stream);
        m_format = {static_cast<int>(actual->rate), static_cast<int>(actual->channels)};
        m_ready = true;
    }

    static std::string deviceName(const AudioStreamRequest& request) {
        return request.deviceUID ? *request.deviceUID : std::string("the default input");
    }

    void closeLocked() {
        if (!m_stream) return;
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_moved_callback(m_stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream))) pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }

    void stateChanged() {
        pa_threaded_mainloop_signal(m_connection.loop(), 0);
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        if (!m_ready || PA_STREAM_IS_GOOD(state) || m_failed) return;
        m_failed = true;
        if (m_handlers.onFailed) {
            m_handlers.onFailed(std::make_exception_ptr(
                AudioSourceError(AudioSourceError::Case::openFailed, "the capture stream ended")));
        }
    }

    void readable() {
        while (pa_stream_readable_size(m_stream) > 0) {
            const void* data = nullptr;
            std::size_t bytes = 0;
            if (pa_stream_peek(m_stream, &data, &bytes) < 0 || bytes == 0) return;
            if (data) deliver(static_cast<const float*>(data), bytes / sizeof(float));
            pa_stream_drop(m_stream);
        }
    }

    void deliver(const float* samples, std::size_t count) {
        if (!m_handlers.onBuffer || m_format.channels <= 0) return;
        pa_usec_t latency = 0;
        int negative = 0;
        if (pa_stream_get_latency(m_stream, &latency, &negative) < 0 || negative) latency = 0;
        const std::size_t frames = count / static_cast<std::size_t>(m_format.channels);
        m_handlers.onBuffer(
            {{samples, frames * m_format.channels}, m_format, captureTime(frames, m_format.sampleRate, latency)});
    }

    void moved() {
        if (m_handlers.onRouteChanged) m_handlers.onRouteChanged();
    }

    PulseConnection& m_connection;
    AudioStreamHandlers m_handlers;
    pa_stream* m_stream = nullptr;
    AudioFormat m_format;
    bool m_ready = false;
    bool m_failed = false;
};

// A record stream read with the blocking interface on a thread of its own.
class BlockingStream final : public AudioStream {
public:
    BlockingStream(PulseConnection& connection, const AudioStreamRequest& request, AudioStreamHandlers handlers)
        : m_handlers(std::move(handlers))
        , m_corked(request.startCorked) {
        m_format = resolvedFormat(connection, request);
        const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(m_format.sampleRate),
                                          static_cast<std::uint8_t>(m_format.channels)};
        m_fragmentBytes = pa_usec_to_bytes(static_cast<pa_usec_t>(request.fragment.count()) * 1000, &sampleFormat);
        const pa_buffer_attr attributes{static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                                        static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                                        static_cast<std::uint32_t>(m_fragmentBytes)};
        int error = 0;
        m_simple =
            pa_simple_new(nullptr, "Tovrin", PA_STREAM_RECORD, request.deviceUID ? request.deviceUID->c_str() : nullptr,
                          request.streamName.c_str(), &sampleFormat, nullptr, &attributes, &error);
        if (!m_simple) {
            throw AudioSourceError(error == PA_ERR_NOENTITY ? AudioSourceError::Case::noDevice
                                                            : AudioSourceError::Case::openFailed,
                                   std::string("cannot record: ") + pa_strerror(error));
        }
        m_device = request.deviceUID.value_or("");
        m_reader = std::thread([this] { read(); });
    }

    ~BlockingStream() override {
        m_stopping = true;
        if (m_reader.joinable()) m_reader.join();
        pa_simple_free(m_simple);
    }

    AudioFormat format() const override { return m_format; }
    std::string deviceUID() const override { return m_device; }
    void setCorked(bool corked) override { m_corked = corked; }

private:
    static AudioFormat resolvedFormat(PulseConnection& connection, const AudioStreamRequest& request) {
        AudioFormat format = request.format;
        if (format.sampleRate > 0 && format.channels > 0) return format;
        pa_sample_spec device{PA_SAMPLE_FLOAT32LE, defaultRate, defaultChannels};
        connection.withContext([&](pa_context* context) {
            const std::string name = request.deviceUID.value_or("@DEFAULT_SOURCE@");
            connection.wait(pa_context_get_source_info_by_name(
                context, name.c_str(),
                [](pa_context*, const pa_source_info* info, int end, void* data) {
                    if (!end && info) *static_cast<pa_sample_spec*>(data) = info->sample_spec;
                },
                &device));
        });
        if (format.sampleRate <= 0) format.sampleRate = static_cast<int>(device.rate);
        if (format.channels <= 0) format.channels = device.channels;
        return format;
    }

    void read() {
        std::vector<float> buffer(m_fragmentBytes / sizeof(float));
        while (!m_stopping) {
            int error = 0;
            if (pa_simple_read(m_simple, buffer.data(), buffer.size() * sizeof(float), &error) < 0) {
                if (m_handlers.onFailed) {
                    m_handlers.onFailed(std::make_exception_ptr(AudioSourceError(
                        AudioSourceError::Case::openFailed, std::string("capture ended: ") + pa_strerror(error))));
                }
                return;
            }
            if (m_corked || m_stopping || !m_handlers.onBuffer) continue;
            const pa_usec_t latency = pa_simple_get_latency(m_simple, &error);
            const std::size_t frames = buffer.size() / static_cast<std::size_t>(m_format.channels);
            m_handlers.onBuffer(
                {buffer, m_format,
                 captureTime(frames, m_format.sampleRate, latency == static_cast<pa_usec_t>(-1) ? 0 : latency)});
        }
    }

    AudioStreamHandlers m_handlers;
    AudioFormat m_format;
    std::size_t m_fragmentBytes = 0;
    std::string m_device;
    pa_simple* m_simple = nullptr;
    std::atomic<bool> m_corked;
    std::atomic<bool> m_stopping = false;
    std::thread m_reader;
};

} // namespace

PulseAudioSource::PulseAudioSource(PulseConnection& connection)
    : m_connection(connection) {}

std::unique_ptr<AudioStream> PulseAudioSource::open(const AudioStreamRequest& request, AudioStreamHandlers handlers) {
    if (request.delivery == AudioDelivery::blockingRead) {
        return std::make_unique<BlockingStream>(m_connection, request, std::move(handlers));
    }
    return std::make_unique<CallbackStream>(m_connection, request, std::move(handlers));
}

} // namespace tovrin
