#include "OrvelCore/Capture/ScreenRecorder.hpp"

#include <algorithm>
#include <cmath>
#include <future>

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/MainQueueCompletion.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"

namespace tovrin {

namespace {

constexpr int cursorEverySlots = 3;     // pointer samples at a tenth of a second at 30 frames a second
constexpr double cursorKeepAlive = 1.0; // a still pointer is sampled again after this many seconds
constexpr std::int64_t noTime = std::numeric_limits<std::int64_t>::min();

std::int64_t nanosecondsOf(Clock::Uptime uptime) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(uptime).count();
}

std::optional<double> ageOf(std::int64_t then, Clock::Uptime now) {
    if (then == noTime) return std::nullopt;
    return secondsOf(std::chrono::nanoseconds(nanosecondsOf(now) - then));
}

// The size written for a recorded region: scaled down to fit `maxDimension`, never up, in
// even numbers as the encoder needs.
std::pair<int, int> fittedSize(const ScreenRect& region, int maxDimension) {
    const int longest = std::max(region.width, region.height);
    const double scale = (maxDimension > 0 && longest > maxDimension) ? double(maxDimension) / longest : 1.0;
    const auto even = [](double value) { return std::max(2, static_cast<int>(std::lround(value / 2.0)) * 2); };
    return {even(region.width * scale), even(region.height * scale)};
}

const DisplayInfo* displayWithID(const ShareableContent& content, DisplayID id) {
    const auto found = std::find_if(content.displays.begin(), content.displays.end(),
                                    [id](const DisplayInfo& display) { return display.id == id; });
    return found == content.displays.end() ? nullptr : &*found;
}

const DisplayInfo* displayAt(const ShareableContent& content, std::optional<ScreenPoint> point) {
    if (point) {
        for (const DisplayInfo& display : content.displays) {
            if (display.frame.contains(point->x, point->y)) return &display;
        }
    }
    for (const DisplayInfo& display : content.displays) {
        if (display.primary) return &display;
    }
    return content.displays.empty() ? nullptr : &content.displays.front();
}

bool sameApplication(const ApplicationInfo& window, const ApplicationInfo& wanted) {
    if (wanted.processID && window.processID == wanted.processID) return true;
    return !wanted.applicationID.empty() && window.applicationID == wanted.applicationID;
}

// The display that shows most of an application's windows.
const DisplayInfo* displayOfApplication(const ShareableContent& content, const ApplicationInfo& application) {
    const DisplayInfo* best = nullptr;
    long long bestArea = 0;
    for (const DisplayInfo& display : content.displays) {
        long long area = 0;
        for (const WindowInfo& window : content.windows) {
            if (sameApplication(window.application, application))
                area += window.frame.intersection(display.frame).area();
        }
        if (area > bestArea) {
            best = &display;
            bestArea = area;
        }
    }
    return best;
}

} // namespace

struct ScreenRecorder::Target {
    GrabTarget grab;
    std::optional<WindowID> window;             // its presence is the source's
    std::optional<ApplicationInfo> application; // else the presence of this application's windows
    std::optional<DisplayID> display;           // else, for a picked display, the display's
};

ScreenRecorder::ScreenRecorder(RecorderServices services)
    : m_services(services) {}

ScreenRecorder::~ScreenRecorder() {
    std::promise<void> done;
    m_queue.post([this, &done] {
        finishOnQueue();
        done.set_value();
    });
    done.get_future().wait();
}

void ScreenRecorder::start(std::filesystem::path file, Options options, Completion<void> completion) {
    m_picked = options.filter && options.filter->picked;
    m_queue.post([this, file = std::move(file), options = std::move(options), completion = std::move(completion)] {
        auto result = Result<void>::capture([&] { startOnQueue(file, options); });
        postCompletion(m_services.mainQueue, completion, result);
    });
}

void ScreenRecorder::startOnQueue(const std::filesystem::path& file, const Options& options) {
    if (m_running || m_summary) throw std::logic_error("a screen recorder records once");
    if (m_services.permissions.screenRecording() == PermissionStatus::denied) {
        throw ScreenRecorderError(ScreenRecorderError::Case::userDeclined, "screen recording is not allowed");
    }

    const ShareableContent content = m_services.screens.shareableContent(WindowScope::includingOffScreen);
    const DisplayInfo* underPointer = displayAt(content, m_services.screens.pointer());
    auto target = std::make_unique<Target>();
    const auto recordDisplay = [&](const DisplayInfo* display) {
        if (!display) throw ScreenRecorderError(ScreenRecorderError::Case::noTarget, "there is no display to record");
        target->grab = {GrabTarget::Kind::display, display->id, 0};
    };

    if (const auto& filter = options.filter) {
        switch (filter->style) {
        case CaptureFilter::Style::window: {
            if (filter->includedWindows.empty()) {
                throw ScreenRecorderError(ScreenRecorderError::Case::noTarget, "the window filter names no window");
            }
            const WindowInfo& window = filter->includedWindows.front();
            const bool exists = std::any_of(content.windows.begin(), content.windows.end(),
                                            [&](const WindowInfo& listed) { return listed.id == window.id; });
            if (!exists) throw ScreenRecorderError(ScreenRecorderError::Case::noTarget, "the window is gone");
            target->grab = {GrabTarget::Kind::window, 0, window.id};
            target->window = window.id;
            target->application = window.application;
            break;
        }
        case CaptureFilter::Style::display: {
            const DisplayInfo* display = filter->display ? displayWithID(content, filter->display->id) : nullptr;
            recordDisplay(display ? display : underPointer);
            if (!filter->includedApplications.empty()) target->application = filter->includedApplications.front();
            if (filter->picked) target->display = target->grab.display;
            break;
        }
        case CaptureFilter::Style::application: {
            if (filter->includedApplications.empty()) {
                throw ScreenRecorderError(ScreenRecorderError::Case::noTarget,
                                          "the application filter names no application");
            }
            const ApplicationInfo& application = filter->includedApplications.front();
            const DisplayInfo* display = displayOfApplication(content, application);
            recordDisplay(display ? display : underPointer);
            target->application = application;
            break;
        }
        }
    } else if (options.displayID) {
        const DisplayInfo* display = displayWithID(content, *options.displayID);
        recordDisplay(display ? display : underPointer);
    } else {
        recordDisplay(underPointer);
    }
    if (options.meetingWindowID) target->window = options.meetingWindowID;
    if (options.applicationProcessID) {
        ApplicationInfo application = target->application.value_or(ApplicationInfo{});
        application.processID = options.applicationProcessID;
        target->application = application;
    }

    auto grabber = m_services.screens.grabber(target->grab);
    const auto [width, height] = fittedSize(grabber->region(), options.maxDimension);
    const int framesPerSecond = std::clamp(options.framesPerSecond, 1, 120);

    std::vector<RecordingAudioTrack::Setup> setups;
    if (options.microphone) {
        setups.push_back(
            {MediaRecorder::microphoneSource, setups.size(), options.microphoneID, {48000, 1}, "Microphone"});
    }
    if (options.systemAudio) {
        const auto systemAudio = m_services.devices.snapshot().systemAudioUID;
        if (systemAudio) {
            setups.push_back(
                {MediaRecorder::systemAudioSource, setups.size(), systemAudio, {48000, 2}, "System audio"});
        } else {
            Log::warning("recording: no system audio to record; recording without it");
        }
    }

    MediaWriterSettings settings{
        .file = file, .container = MediaContainer::mpeg4, .video = VideoTrackSettings{}, .audio = {}};
    settings.video->width = width;
    settings.video->height = height;
    settings.video->framesPerSecond = framesPerSecond;
    for (const auto& setup : setups) {
        settings.audio.push_back({setup.format, setup.format.channels > 1 ? 128000 : 96000});
    }
    auto writer = m_services.writers.create(settings);

    std::vector<std::unique_ptr<RecordingAudioTrack>> tracks;
    for (const auto& setup : setups) {
        const bool microphone = setup.source == MediaRecorder::microphoneSource;
        RecordingAudioTrack::Sinks sinks{
            .level = microphone ? onMicrophoneLevel : onSystemAudioLevel,
            .onAudio = onAudio,
            .onFailed = [this](std::exception_ptr error) { failed(error); },
        };
        tracks.push_back(std::make_unique<RecordingAudioTrack>(setup, *writer, m_services.clock, std::move(sinks)));
        tracks.back()->open(m_services.audio);
    }

    m_target = std::move(target);
    m_grabber = std::move(grabber);
    m_writer = std::move(writer);
    m_tracks = std::move(tracks);
    m_file = file;
    m_framesPerSecond = framesPerSecond;
    m_width = width;
    m_height = height;
    // The first picture is made before the clock runs: setting up the conversion and the
    // encoder's first frame take longer than a frame's time and would cost the next slots.
    m_start = m_services.clock.uptime();
    grabOne(0.0, m_start, 0);
    for (auto& track : m_tracks)
        track->startSession(m_start);
    std::exception_ptr failure;
    {
        std::lock_guard lock(m_failureMutex);
        failure = m_failure;
        if (!failure && !m_sourceGone) m_running = true;
    }
    if (!m_running) {
        for (auto& track : m_tracks)
            track->close();
        if (failure) std::rethrow_exception(failure);
        throw ScreenRecorderError(ScreenRecorderError::Case::noTarget, "the window is gone");
    }
    m_started = true;
    m_video = std::jthread([this](std::stop_token stop) { runVideo(stop); });
}

void ScreenRecorder::runVideo(std::stop_token stop) {
    const auto interval = std::chrono::nanoseconds(1'000'000'000LL / m_framesPerSecond);
    auto next = std::chrono::steady_clock::now() + interval;
    std::int64_t slot = 1; // the start made the first
    while (!stop.stop_requested()) {
        {
            std::unique_lock lock(m_wakeMutex);
            m_wake.wait_until(lock, stop, next, [] { return false; });
        }
        if (stop.stop_requested()) break;
        if (!m_sourceGone && !m_failureSent) {
            grabOne(double(slot) / m_framesPerSecond, m_services.clock.uptime(), slot);
        }
        ++slot;
        next += interval;
        const auto late = std::chrono::steady_clock::now() - next;
        if (late >= interval) {
            // The slots that passed while this one was being made are lost.
            const std::int64_t missed = late / interval;
            m_dropped += missed;
            slot += missed;
            next += missed * interval;
        }
    }
}

void ScreenRecorder::grabOne(double seconds, Clock::Uptime now, std::int64_t slot) {
    GrabResult result;
    try {
        result = m_grabber->grab();
    } catch (...) {
        failed(std::current_exception());
        return;
    }
    switch (result.status) {
    case GrabResult::Status::sourceHidden: return;
    case GrabResult::Status::sourceGone:
        m_sourceGone = true;
        if (m_picked && m_running) sourceEnded();
        return;
    case GrabResult::Status::frame: break;
    }

    bool accepted = false;
    try {
        accepted = m_writer->writeVideo(result.frame, seconds);
    } catch (...) {
        failed(std::current_exception());
        return;
    }
    if (accepted) {
        ++m_frames;
        m_lastFrame = nanosecondsOf(now);
    } else {
        ++m_dropped;
    }
    if (onFrame) onFrame(result.frame, seconds);

    if (slot % cursorEverySlots != 0) return;
    const auto pointer = m_grabber->pointer();
    const ScreenRect region = m_grabber->region();
    if (!pointer || region.width <= 0 || region.height <= 0) return;
    const CursorTrack::Sample sample{seconds, double(pointer->x - region.x) / region.width,
                                     double(pointer->y - region.y) / region.height};
    if (!m_cursor.samples.empty()) {
        const auto& last = m_cursor.samples.back();
        const bool still = last.x == sample.x && last.y == sample.y;
        if (sample.t <= last.t || (still && sample.t - last.t < cursorKeepAlive)) return;
    }
    m_cursor.samples.push_back(sample);
}

void ScreenRecorder::failed(std::exception_ptr error) {
    {
        std::lock_guard lock(m_failureMutex);
        if (m_failure) return;
        m_failure = error;
        m_failureSent = true;
        // A failure while starting is the start's error, not a stop.
        if (!m_running) return;
    }
    Log::warning("recording: capture stopped: " + exceptionDescription(error));
    if (onStoppedUnexpectedly) onStoppedUnexpectedly(error);
}

void ScreenRecorder::sourceEnded() {
    if (m_sourceEndedSent.exchange(true)) return;
    Log::info("recording: the recorded source went away");
    if (onSourceEnded) onSourceEnded();
}

MicrophoneAges ScreenRecorder::microphoneAges(Clock::Uptime now) const {
    if (!m_started) return {};
    for (const auto& track : m_tracks) {
        if (track->source() != MediaRecorder::microphoneSource) continue;
        MicrophoneAges ages;
        if (const auto last = track->lastBuffer()) ages.sinceBuffer = secondsOf(now - *last);
        if (const auto voice = track->lastVoice()) ages.sinceVoice = secondsOf(now - *voice);
        return ages;
    }
    return {};
}

CaptureFlow ScreenRecorder::flow(Clock::Uptime now) const {
    if (!m_started) return {};
    CaptureFlow flow{.videoFrames = m_frames, .sinceFrame = ageOf(m_lastFrame, now), .sinceAudio = std::nullopt};
    for (const auto& track : m_tracks) {
        const auto last = track->lastBuffer();
        if (!last) continue;
        const double age = secondsOf(now - *last);
        flow.sinceAudio = flow.sinceAudio ? std::min(*flow.sinceAudio, age) : age;
    }
    return flow;
}

SourceCheck ScreenRecorder::checkOnQueue() {
    if (!m_target || (!m_target->window && !m_target->application && !m_target->display)) return SourceCheck::unknown;
    ShareableContent content;
    try {
        content = m_services.screens.shareableContent(WindowScope::includingOffScreen);
    } catch (const std::exception& error) {
        Log::warning(std::string("recording: cannot look at the windows: ") + error.what());
        return SourceCheck::unknown;
    }
    if (m_target->window) {
        const WindowID id = *m_target->window;
        const bool exists = std::any_of(content.windows.begin(), content.windows.end(),
                                        [id](const WindowInfo& window) { return window.id == id; });
        return exists ? SourceCheck::present : SourceCheck::gone;
    }
    if (m_target->application) {
        const bool exists = std::any_of(content.windows.begin(), content.windows.end(), [&](const WindowInfo& window) {
            return sameApplication(window.application, *m_target->application);
        });
        return exists ? SourceCheck::present : SourceCheck::gone;
    }
    return displayWithID(content, *m_target->display) ? SourceCheck::present : SourceCheck::gone;
}

void ScreenRecorder::checkSource(std::function<void(SourceCheck)> completion) {
    m_queue.post([this, completion = std::move(completion)] {
        m_checking = true;
        const SourceCheck check = checkOnQueue();
        m_checking = false;
        postCompletion(m_services.mainQueue, completion, check);
    });
}

void ScreenRecorder::settleSourceEnd(bool ended, std::function<void(SourceEnd::Decision)> completion) {
    if (!m_picked) {
        postCompletion(m_services.mainQueue, std::move(completion), SourceEnd::Decision::ignore);
        return;
    }
    m_queue.post([this, ended, completion = std::move(completion)] {
        m_checking = true;
        SourceEnd::Decision decision = SourceEnd::Decision::ignore;
        const SourceCheck check = ended ? SourceCheck::gone : checkOnQueue();
        switch (check) {
        case SourceCheck::gone:
            sourceEnded();
            decision = SourceEnd::Decision::end;
            break;
        case SourceCheck::present:
            decision = m_sourceGone.exchange(false) ? SourceEnd::Decision::resume : SourceEnd::Decision::ignore;
            break;
        case SourceCheck::unknown: decision = SourceEnd::Decision::failed; break;
        }
        m_checking = false;
        postCompletion(m_services.mainQueue, completion, decision);
    });
}

void ScreenRecorder::stopCapture() {
    if (m_video.joinable()) {
        m_video.request_stop();
        m_video.join();
    }
    for (auto& track : m_tracks)
        track->close();
}

ScreenRecorder::Summary ScreenRecorder::finishOnQueue() {
    if (m_summary) return *m_summary;
    Summary summary;
    if (m_running) {
        const auto end = m_services.clock.uptime();
        stopCapture();
        try {
            m_writer->finish();
        } catch (const std::exception& error) {
            Log::warning(std::string("recording: cannot finish ") + m_file.filename().string() + ": " + error.what());
        }
        if (!m_cursor.samples.empty()) {
            try {
                m_cursor.write(m_file.parent_path());
            } catch (const std::exception& error) {
                Log::warning(std::string("recording: cannot write cursor.json: ") + error.what());
            }
        }
        summary.duration = std::max(0.0, secondsOf(end - m_start));
        summary.width = m_width;
        summary.height = m_height;
        summary.videoFrames = m_frames;
        summary.droppedFrames = m_dropped;
        for (const auto& track : m_tracks) {
            if (track->source() == MediaRecorder::microphoneSource) summary.microphoneBuffers = track->buffers();
            if (track->source() == MediaRecorder::systemAudioSource) summary.systemAudioBuffers = track->buffers();
        }
        m_writer.reset();
        m_grabber.reset();
    }
    m_summary = summary;
    m_running = false;
    return summary;
}

void ScreenRecorder::finish(std::function<void(Summary)> completion) {
    finishOn(m_queue, m_services.mainQueue, std::move(completion), [this] { return finishOnQueue(); });
}

} // namespace tovrin
