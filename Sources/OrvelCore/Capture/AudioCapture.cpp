#include "OrvelCore/Capture/AudioCapture.hpp"

#include <system_error>

#include "OrvelCore/Capture/AudioLevel.hpp"
#include "OrvelCore/Capture/MicrophoneAccess.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"

namespace tovrin {

std::string AudioCaptureError::userMessage() const {
    switch (m_case) {
    case Case::noMicrophone: return localized("No microphone connected");
    case Case::cannotOpen: return localized("Couldn\u2019t open the microphone");
    }
    return localized("Couldn\u2019t open the microphone");
}

// What the capture thread converts with. Made afresh for every capture; touched by the
// capture thread while the input runs and by the capture queue after it stopped.
struct AudioCapture::Conversion {
    AudioResamplerFactory& resamplers;
    CaptureBuffer& buffer;
    AudioSpool* spool;
    std::unique_ptr<AudioResampler> resampler;
    AudioFormat inputFormat{0, 0};
    bool failed = false;

    void deliver(std::span<const float> samples) {
        if (samples.empty()) return;
        buffer.append(samples);
        if (spool) spool->append(samples);
    }

    void convert(const AudioBuffer& input) {
        if (!resampler || input.format != inputFormat) {
            if (resampler) resampler->drain([this](std::span<const float> tail) { deliver(tail); });
            inputFormat = input.format;
            try {
                resampler = resamplers.make(input.format, {targetSampleRate, 1});
                failed = false;
            } catch (const std::exception& error) {
                resampler.reset();
                if (!failed)
                    Log::warning(std::string("dictation: cannot convert the microphone's audio: ") + error.what());
                failed = true;
                return;
            }
        }
        resampler->convert(input.samples, [this](std::span<const float> samples) { deliver(samples); });
    }

    void drain() {
        if (resampler) resampler->drain([this](std::span<const float> tail) { deliver(tail); });
    }
};

AudioCapture::AudioCapture(CaptureMode mode, Services services)
    : m_mode(mode)
    , m_services(services)
    , m_input(CaptureInput::make(mode, services.audio)) {}

AudioCapture::~AudioCapture() {
    // What was captured reaches the spool file, so the recovery finds it.
    if (m_running) finishKeepingPartial();
}

namespace {

// A pick of the system default follows the default, so the stream moves with it.
std::optional<std::string> streamDevice(const MicrophoneChoice::Pick& pick) {
    if (pick.reason == MicrophoneChoice::Pick::Reason::systemDefault) return std::nullopt;
    return pick.uid;
}

} // namespace

std::optional<MicrophoneChoice::Pick> AudioCapture::pickMicrophone(const std::vector<MicrophoneChoice::Mic>& mics) const {
    return MicrophoneChoice::pick(m_services.inputs.preferredUID(), mics, MicrophoneChoice::Mode::dictation,
                                  m_services.inputs.health(), m_services.clock.now());
}

void AudioCapture::standBy() {
    m_standbyWanted = true;
    followPick();
}

void AudioCapture::followPick() {
    if (!m_standbyWanted) return;
    if (!MicrophoneAccess(m_services.permissions).isAuthorized()) return;
    const auto pick = pickMicrophone(m_services.inputs.microphones());
    if (!pick) {
        m_standby.reset();
        return;
    }
    const std::optional<std::string> deviceUID = streamDevice(*pick);
    if (m_standby && m_standbyFor == deviceUID) return;
    m_standby.reset();
    try {
        m_standby = m_services.audio.open({.deviceUID = deviceUID,
                                           .format = {.sampleRate = 0, .channels = 0},
                                           .fragment = CaptureInput::fragment,
                                           .delivery = AudioDelivery::callback,
                                           .startCorked = true,
                                           .streamName = "Dictation standby"},
                                          {});
        m_standbyFor = deviceUID;
    } catch (const std::exception& error) {
        Log::warning("dictation: cannot keep the microphone " + pick->name + " ready: " + error.what());
    }
}

void AudioCapture::start(int token, bool secureField, std::optional<std::chrono::nanoseconds> pressedAt) {
    if (m_running) return;

    const auto mics = m_services.inputs.microphones();
    const auto pick = pickMicrophone(mics);
    if (!pick) throw AudioCaptureError(AudioCaptureError::Case::noMicrophone, "no microphone is connected");
    inputPick = pick;
    inputUID = pick->uid;
    device = 0;
    for (const auto& mic : mics) {
        if (mic.uid == pick->uid) device = mic.id;
    }

    m_spool = spoolFolder ? AudioSpool::create(*spoolFolder, m_services.clock.now(), secureField) : nullptr;
    // Counted from the key's press, so a microphone that opens late shows as late.
    m_buffer.begin(pressedAt.value_or(m_services.clock.uptime()));
    m_routeChanged = false;
    m_conversion = std::make_unique<Conversion>(Conversion{m_services.resamplers, m_buffer, m_spool.get(), nullptr});

    const std::optional<std::string> deviceUID = streamDevice(*pick);
    CaptureInput::Handlers handlers{
        .onBuffer =
            [this, token](const AudioBuffer& input) {
                m_buffer.noteInput(input);
                if (onTaggedLevel) onTaggedLevel(token, AudioLevel::rms(input.samples));
                m_conversion->convert(input);
            },
        .onRouteChanged =
            [this] {
                m_routeChanged = true;
                if (onRouteChanged) onRouteChanged();
            },
    };
    try {
        m_input->start(deviceUID, std::move(handlers));
    } catch (const std::exception& error) {
        if (m_spool) {
            m_spool->flush();
            std::error_code ignored;
            std::filesystem::remove(m_spool->url(), ignored);
            m_spool.reset();
        }
        m_conversion.reset();
        throw AudioCaptureError(AudioCaptureError::Case::cannotOpen,
                                "cannot open the microphone " + pick->name + ": " + error.what());
    }
    m_running = true;
    m_token = token;
}

bool AudioCapture::startEarly(int token, bool secureField, std::optional<std::chrono::nanoseconds> pressedAt) {
    if (m_running) return false;
    if (!MicrophoneAccess(m_services.permissions).isAuthorized()) return false;
    try {
        start(token, secureField, pressedAt);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void AudioCapture::markSecureField(int token) {
    if (m_running && m_token == token && m_spool) m_spool->markSecureField();
}

void AudioCapture::unmarkSecureField(int token) {
    if (m_running && m_token == token && m_spool) m_spool->unmarkSecureField();
}

AudioCapture::Captured AudioCapture::finishKeepingPartial() {
    if (!m_running) {
        lastStats.reset();
        lastWasSilent = false;
        lastSpool.reset();
        return {};
    }
    m_input->stop();
    m_running = false;
    m_conversion->drain();
    m_conversion.reset();

    const CaptureBuffer::Stats stats = m_buffer.stats();
    lastStats = stats;
    lastWasSilent = !stats.firstSampleDelay && stats.buffers >= 1 && stats.inputSampleRate > 0 &&
                    stats.inputFrames >= stats.inputSampleRate;
    lastSpool.reset();
    // The samples are all here; syncing the file can take the disk a long while when other
    // programs write, so the spool finishes it in the background.
    std::erase_if(m_closingSpools, [](const std::unique_ptr<AudioSpool>& spool) { return spool->isClosed(); });
    if (m_spool) {
        m_spool->close();
        lastSpool = m_spool->url();
        m_closingSpools.push_back(std::move(m_spool));
    }
    return {m_buffer.take(), m_routeChanged.load()};
}

} // namespace tovrin
