#include "OrvelCore/Dictation/DictationController.hpp"

#include <cmath>
#include <cstdio>

#include "OrvelCore/Capture/AudioSpool.hpp"
#include "OrvelCore/Capture/InputDevice.hpp"
#include "OrvelCore/Capture/WAVWriter.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"

namespace tovrin {
namespace {

float rootMeanSquare(const std::vector<float>& samples) {
    if (samples.empty()) return 0;
    double sum = 0;
    for (float sample : samples)
        sum += static_cast<double>(sample * sample);
    return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

} // namespace

// Everything one released dictation carries from the end of its capture to its end.
struct DictationController::Run {
    int generation = 0;
    Seconds releasedAt = 0;
    std::optional<FocusSnapshot> focus;
    // A password field had the focus at some moment from the key's press to its release: no
    // step that sends text off this computer sees the words, they are never pasted, and they
    // are kept marked whatever else stops them from being pasted.
    bool secureField = false;
    // The focus could not be read when the key went down: the field may have been a password
    // field. Its words pass no step that sends text off this computer, its spool is marked as a
    // password field's and its history entry keeps no words; delivery goes on as for any focus
    // that is not known.
    bool focusUnread = false;
    std::vector<float> samples;
    TranscriptionContext context;
    std::shared_ptr<Transcriber> transcriber;
    double duration = 0;
    double captureStop = 0;
    std::optional<double> pressToFirstSample;
    std::optional<std::filesystem::path> spool;
    Seconds started = 0;     // t0
    Seconds transcribed = 0; // t1
    Seconds processed = 0;   // tP
    std::optional<TranscriberTimings> timings;
};

DictationController::DictationController(AudioCapture& capture, std::shared_ptr<Transcriber> transcriber,
                                         std::vector<std::shared_ptr<TranscriptProcessor>> processors,
                                         std::vector<DictationObserver*> observers, bool dumpWav,
                                         TextDelivery& delivery, DictationArchive* archive,
                                         std::function<TranscriptionContext()> context, Services services)
    : m_capture(capture)
    , m_transcriber(std::move(transcriber))
    , m_processors(std::move(processors))
    , m_observers(std::move(observers))
    , m_dumpWav(dumpWav)
    , m_delivery(delivery)
    , m_archive(archive)
    , m_context(std::move(context))
    , m_services(std::move(services)) {}

DictationController::~DictationController() {
    m_alive.reset();
    clearHandsFreeTimer();
    endAwake();
}

DictationController::Seconds DictationController::now() const {
    return secondsOf(m_services.clock.uptime());
}

void DictationController::each(const std::function<void(DictationObserver&)>& call) {
    for (DictationObserver* observer : m_observers) {
        if (observer) call(*observer);
    }
}

void DictationController::settle() {
    if (m_state == State::transcribing && m_inFlight == 0) {
        m_state = State::idle;
        endAwake();
    }
}

void DictationController::endAwake() {
    if (auto end = std::exchange(m_awake, nullptr)) end();
}

void DictationController::clearHandsFreeTimer() {
    if (m_handsFreeTimer) m_services.mainQueue.cancel(*m_handsFreeTimer);
    m_handsFreeTimer.reset();
}

std::optional<std::string> DictationController::applicationOf(const std::optional<FocusSnapshot>& focus) {
    if (!focus || !focus->pid || !m_services.applicationName) return std::nullopt;
    return m_services.applicationName(*focus->pid);
}

FocusSnapshot DictationController::lookAtFocus() {
    return m_services.focus ? m_services.focus() : FocusSnapshot{};
}

void DictationController::noteSecureField(int token) {
    if (!m_secureFields.insert(token).second) return;
    m_captureQueue.post([capture = &m_capture, token] { capture->markSecureField(token); });
}

void DictationController::noteUnreadFocus(int token) {
    if (!m_unreadFocus.insert(token).second) return;
    Log::info("dictation " + std::to_string(token) +
              ": the focus could not be read; its words stay on this computer and out of the history");
    m_captureQueue.post([capture = &m_capture, token] { capture->markSecureField(token); });
}

void DictationController::noteFocusRead(int token, const FocusSnapshot& focus) {
    if (focus.isSecure) noteSecureField(token);
    if (focus.unread) noteUnreadFocus(token);
    if (focus.isSecure || focus.unread || m_secureFields.contains(token)) return;
    // The focus is known and no password field's: the spool, marked until now, loses the mark.
    m_captureQueue.post([capture = &m_capture, token] { capture->unmarkSecureField(token); });
}

void DictationController::arm() {
    if (m_services.requestAccess && !m_services.requestAccess()) return;
    if (m_armed) return;
    const int token = m_generation + 1;
    m_secureFields.erase(token);
    m_unreadFocus.erase(token);
    m_armed = Armed{token, std::nullopt, m_services.clock.uptime()};
    const std::weak_ptr<void> alive = m_alive;
    m_services.mainQueue.after(armDelay, [this, alive, token] {
        if (alive.expired()) return;
        if (m_services.isApp && m_services.allowsCapture && !m_services.allowsCapture()) {
            cancel();
            return;
        }
        if (!m_armed || m_armed->token != token) return;
        // Starts the microphone ahead of the press, whatever kind of input it is. The focus
        // look comes after it: a look can wait for an application that does not answer, and
        // it only decides where the text goes, never when the microphone opens. Until the look
        // has answered, the spool is marked as a password field's, as it may be one's.
        m_captureQueue.post([capture = &m_capture, token, pressedAt = m_armed->pressedAt] {
            capture->startEarly(token, true, pressedAt);
        });
        const FocusSnapshot focus = lookAtFocus();
        if (!m_armed || m_armed->token != token) return;
        m_armed->focus = focus;
        noteFocusRead(token, focus);
    });
}

void DictationController::press() {
    if (m_services.requestAccess && !m_services.requestAccess()) return;
    // A second press while one records would start a generation whose capture is the same.
    if (m_state == State::recording) return;
    const int g = m_generation + 1;
    const bool armed = m_armed && m_armed->token == g;
    if (!armed) {
        m_secureFields.erase(g);
        m_unreadFocus.erase(g);
    }
    const std::chrono::nanoseconds pressedAt = armed ? m_armed->pressedAt : m_services.clock.uptime();
    std::optional<FocusSnapshot> known = armed ? m_armed->focus : std::nullopt;
    const std::weak_ptr<void> alive = m_alive;
    // The spool says from its first sample on whether the words are a password field's, as far
    // as that is known yet; the microphone does not wait for a focus look to learn it, and until
    // one has answered the spool is marked, as the words may be a password field's.
    const bool secureField = !known || m_secureFields.contains(g) || m_unreadFocus.contains(g);
    m_captureQueue.post([this, alive, g, secureField, pressedAt] {
        try {
            m_capture.start(g, secureField, pressedAt);
            auto pick = m_capture.inputPick;
            m_services.mainQueue.post([this, alive, pick] {
                if (!alive.expired()) notePick(pick);
            });
        } catch (...) {
            auto error = std::current_exception();
            m_services.mainQueue.post([this, alive, error, g] {
                if (!alive.expired()) captureFailed(error, g);
            });
        }
    });
    const FocusSnapshot focus = known ? *known : lookAtFocus();
    if (!known) noteFocusRead(g, focus);
    m_armed.reset();
    m_focusAtStart = focus;
    Log::info("\u25CF recording");
    m_state = State::recording;
    if (!m_awake && m_services.keepAwake) m_awake = m_services.keepAwake();
    each([](DictationObserver& observer) { observer.dictationStarted(); });
    m_generation = g;
    const bool savesAsNote = m_delivery.nothingFocusedBehavior() == NothingFocusedBehavior::saveNote &&
                             focus.editability == Editability::notEditable;
    const DictationTarget target{applicationOf(focus), savesAsNote, g};
    each([&](DictationObserver& observer) { observer.dictationTargeted(target); });
}

void DictationController::focusMoved(bool intoPasswordField) {
    if (!intoPasswordField) return;
    std::optional<int> token;
    if (m_state == State::recording) token = m_generation;
    else if (m_armed) token = m_armed->token;
    if (!token || m_secureFields.contains(*token)) return;
    Log::info("dictation " + std::to_string(*token) + ": a secure field took the focus; not pasted");
    noteSecureField(*token);
}

void DictationController::release() {
    clearHandsFreeTimer();
    if (m_state != State::recording) return;
    const Seconds releasedAt = now();
    std::optional<FocusSnapshot> focus = std::exchange(m_focusAtStart, std::nullopt);
    m_state = State::transcribing;
    endAwake();
    const int g = m_generation;
    each([](DictationObserver& observer) { observer.dictationTranscribing(); });
    captureEnded(g, releasedAt, std::move(focus));
}

void DictationController::microphonesChanged() {
    // A dictation under way moves to the new pick when it ends.
    m_captureQueue.post([capture = &m_capture] {
        if (!capture->isRunning()) capture->followPick();
    });
}

void DictationController::cancel() {
    clearHandsFreeTimer();
    const auto finishAndDrop = [this] {
        m_captureQueue.post([capture = &m_capture] {
            capture->finishKeepingPartial();
            if (capture->lastSpool) removeDictationAudio(*capture->lastSpool);
            capture->followPick();
        });
    };
    if (m_armed) {
        const int token = m_armed->token;
        m_armed.reset();
        m_secureFields.erase(token);
        m_unreadFocus.erase(token);
        finishAndDrop();
        const std::weak_ptr<void> alive = m_alive;
        m_captureQueue.post([this, alive, token] {
            m_services.mainQueue.post([this, alive, token] {
                if (!alive.expired()) m_startErrors.erase(token);
            });
        });
        return;
    }
    if (m_state != State::recording) return;
    finishAndDrop();
    m_interrupted.erase(m_generation);
    m_secureFields.erase(m_generation);
    m_unreadFocus.erase(m_generation);
    m_focusAtStart.reset();
    m_state = m_inFlight < 1 ? State::idle : State::transcribing;
    endAwake();
    Log::info("\u25CB discarded");
    const auto error = std::make_exception_ptr(DictationError::cancelled());
    each([&](DictationObserver& observer) { observer.dictationFailed(error); });
}

void DictationController::lock() {
    if (m_state != State::recording) return;
    Log::info("\u25CF hands-free");
    each([](DictationObserver& observer) { observer.dictationLocked(); });
    clearHandsFreeTimer();
    const std::weak_ptr<void> alive = m_alive;
    m_handsFreeTimer = m_services.mainQueue.after(handsFreeLimit, [this, alive] {
        if (alive.expired()) return;
        m_handsFreeTimer.reset();
        Log::info("hands-free: time limit; transcribing");
        if (finishHandsFree) finishHandsFree();
    });
}

void DictationController::captureFailed(std::exception_ptr error, int token) {
    Log::info("capture failed: " + exceptionDescription(error));
    if (token != m_generation || m_state != State::recording) {
        m_startErrors[token] = error;
        return;
    }
    clearHandsFreeTimer();
    m_focusAtStart.reset();
    m_secureFields.erase(token);
    m_unreadFocus.erase(token);
    m_state = m_inFlight < 1 ? State::idle : State::transcribing;
    endAwake();
    each([&](DictationObserver& observer) { observer.dictationFailed(error); });
}

void DictationController::notePick(const std::optional<MicrophoneChoice::Pick>& pick) {
    if (!pick) return;
    if (!MicrophoneChoice::fallbackText(*pick)) {
        m_lastPick.reset();
        return;
    }
    if (m_lastPick == pick) return;
    m_lastPick = pick;
    if (m_services.announceFallback) m_services.announceFallback(*pick);
}

void DictationController::interrupt(SaveReason reason) {
    for (const int g : m_transcribing) {
        if (m_interrupted.contains(g)) continue;
        m_interrupted[g] = reason;
        Log::info("dictation " + std::to_string(g) + ": " + logText(reason) +
                  " while transcribing; will be saved, not pasted");
    }
    if (m_state != State::recording) {
        if (m_armed) cancel();
        return;
    }
    m_interrupted[m_generation] = reason;
    Log::info("dictation " + std::to_string(m_generation) + ": " + logText(reason) +
              "; stopping, will be saved, not pasted");
    if (finishHandsFree && m_handsFreeTimer) finishHandsFree();
    if (m_state == State::recording) release();
}

void DictationController::finishForQuit(std::chrono::milliseconds timeLimit, std::function<void()> done) {
    if (m_state == State::recording) {
        Log::info("quit: finishing the dictation first");
        if (finishHandsFree && m_handsFreeTimer) finishHandsFree();
        if (m_state == State::recording) release();
    }
    pollForQuit(now() + secondsOf(timeLimit), std::move(done));
}

void DictationController::pollForQuit(Seconds deadline, std::function<void()> done) {
    if (m_state == State::idle || now() >= deadline) {
        if (done) done();
        return;
    }
    const std::weak_ptr<void> alive = m_alive;
    m_services.mainQueue.after(std::chrono::milliseconds(100), [this, alive, deadline, done = std::move(done)] {
        if (alive.expired()) {
            if (done) done();
            return;
        }
        pollForQuit(deadline, done);
    });
}

bool DictationController::canUseDefaultMicrophone(const std::optional<std::string>& inputUID) const {
    const Date date = m_services.clock.now();
    const auto pick = MicrophoneChoice::pick(std::nullopt, m_services.inputs.microphones(),
                                             MicrophoneChoice::Mode::dictation, m_services.inputs.health(), date);
    if (!pick) return false;
    if (inputUID && *inputUID == pick->uid) return false;
    return !m_services.inputs.health().isSilent(pick->uid, date, true);
}

// The end of a capture, on the capture queue, then the decision on the main thread.
void DictationController::captureEnded(int g, Seconds releasedAt, std::optional<FocusSnapshot> focus) {
    const std::weak_ptr<void> alive = m_alive;
    m_captureQueue.post([this, alive, g, releasedAt, focus = std::move(focus)]() mutable {
        AudioCapture::Captured captured = m_capture.finishKeepingPartial();
        std::optional<std::filesystem::path> spool = m_capture.lastSpool;
        std::optional<double> firstSample;
        if (m_capture.lastStats) firstSample = m_capture.lastStats->firstSampleDelay;
        // Only a capture that heard nothing names its device: the name comes from the sound
        // server, and a capture with words hands them on without asking it.
        std::optional<std::string> deviceName;
        if (m_capture.device != 0 && (captured.samples.empty() || m_capture.lastWasSilent))
            deviceName = m_services.inputs.name(m_capture.device);
        std::optional<DictationError> silent;
        if (m_capture.lastWasSilent) {
            silent = DictationError::silentInput(deviceName, canUseDefaultMicrophone(m_capture.inputUID));
        }
        m_services.mainQueue.post([this, alive, g, releasedAt, focus = std::move(focus), captured = std::move(captured),
                                   spool, firstSample, deviceName, silent]() mutable {
            bool secureField = focus && focus->isSecure;
            if (!alive.expired() && m_secureFields.erase(g) > 0) secureField = true;
            bool focusUnread = focus && focus->unread;
            if (!alive.expired() && m_unreadFocus.erase(g) > 0) focusUnread = true;
            // Its name says so before anything else can happen to it.
            if ((secureField || focusUnread) && spool) spool = AudioSpool::markSecureField(*spool);
            if (silent) {
                // The file of a silent capture holds nothing worth keeping, controller or not.
                if (spool) removeDictationAudio(*spool);
                if (alive.expired()) return;
                m_startErrors.erase(g);
                settle();
                const auto error = std::make_exception_ptr(*silent);
                each([&](DictationObserver& observer) { observer.dictationFailedForGeneration(error, g); });
                return;
            }
            if (alive.expired()) return;
            if (const auto found = m_startErrors.find(g); found != m_startErrors.end()) {
                const std::exception_ptr error = found->second;
                m_startErrors.erase(found);
                removeSpool(spool);
                m_interrupted.erase(g);
                settle();
                each([&](DictationObserver& observer) { observer.dictationFailedForGeneration(error, g); });
                return;
            }
            if (captured.routeChanged) {
                Log::info("dictation " + std::to_string(g) + ": microphone lost mid-recording; keeping what was heard");
                m_interrupted.try_emplace(g, SaveReason::deviceLost);
            }
            const Seconds capturedAt = now();
            const std::size_t count = captured.samples.size();
            const double duration = static_cast<double>(count) / sampleRate;
            Log::info(formatted("\u25CB captured %.2fs \u00B7 rms %.3f", duration,
                                static_cast<double>(rootMeanSquare(captured.samples))));
            if (m_dumpWav && count > 0) dumpCapture(captured.samples);
            if (count == 0) {
                removeSpool(spool);
                m_interrupted.erase(g);
                settle();
                const auto error = std::make_exception_ptr(DictationError::noAudio(deviceName));
                each([&](DictationObserver& observer) { observer.dictationFailedForGeneration(error, g); });
                return;
            }
            m_inFlight += 1;
            m_transcribing.insert(g);
            auto run = std::make_shared<Run>();
            run->generation = g;
            run->releasedAt = releasedAt;
            run->secureField = secureField;
            run->focusUnread = focusUnread;
            run->focus = std::move(focus);
            run->samples = std::move(captured.samples);
            run->context = m_context ? m_context() : TranscriptionContext{};
            run->transcriber = m_transcriber;
            run->duration = duration;
            run->captureStop = capturedAt - releasedAt;
            run->pressToFirstSample = firstSample;
            run->spool = spool;
            transcribe(run);
            // A password field may have taken the focus while the key was held, unseen: looked
            // at again now, while the words are transcribed on this computer and before any
            // step could send them off it (those run once the transcript is back).
            if (!run->secureField && m_transcribing.contains(g) && lookAtFocus().isSecure) {
                run->secureField = true;
                if (run->spool) run->spool = AudioSpool::markSecureField(*run->spool);
            }
        });
        // The pick may have moved while the key was held; the samples are on their way first.
        m_capture.followPick();
    });
}

void DictationController::dumpCapture(const std::vector<float>& samples) {
    try {
        const std::filesystem::path folder = Paths::prepareDirectory(Paths::Layout::current().new_.caches);
        const std::filesystem::path file = Paths::preparePrivateFile(folder / "last-capture.wav");
        WAVWriter::write(samples, sampleRate, file);
        Log::info("  wrote " + file.string());
    } catch (const std::exception& error) {
        Log::info(std::string("  wav write failed: ") + error.what());
    }
}

void DictationController::removeSpool(const std::optional<std::filesystem::path>& spool) {
    if (spool) removeDictationAudio(*spool);
}

void DictationController::transcribe(std::shared_ptr<Run> run) {
    run->started = now();
    if (!run->transcriber) {
        transcriptionFailed(run, std::make_exception_ptr(std::runtime_error("no transcriber")));
        return;
    }
    const std::weak_ptr<void> alive = m_alive;
    auto samples = run->samples;
    run->transcriber->transcribe(std::move(samples), run->context, [this, alive, run](Result<Transcript> result) {
        if (alive.expired()) return;
        if (!result.ok()) {
            transcriptionFailed(run, result.error());
            return;
        }
        Transcript transcript = std::move(result).value();
        run->transcribed = now();
        run->timings = transcript.timings;
        Log::info(formatted("\u2192 %.2fs \u00B7 %.0f chars", run->transcribed - run->started,
                            static_cast<double>(Unicode::characterCount(transcript.text))));
        runProcessors(run, 0, std::move(transcript));
    });
}

void DictationController::runProcessors(std::shared_ptr<Run> run, std::size_t next, Transcript transcript) {
    // Words meant for a password field pass only the steps that keep them on this computer.
    while (next < m_processors.size() &&
           (!m_processors[next] ||
            ((run->secureField || run->focusUnread) && m_processors[next]->sendsTextOffDevice())))
        ++next;
    if (next >= m_processors.size()) {
        deliver(run, std::move(transcript));
        return;
    }
    const std::weak_ptr<void> alive = m_alive;
    auto original = transcript;
    m_processors[next]->process(std::move(transcript), [this, alive, run, next, original](Result<Transcript> result) {
        if (alive.expired()) return;
        // A processor never fails; should one, the text goes on as it came.
        runProcessors(run, next + 1, result.ok() ? std::move(result).value() : original);
    });
}

void DictationController::deliver(std::shared_ptr<Run> run, Transcript transcript) {
    const int g = run->generation;
    run->processed = now();
    m_transcribing.erase(g);
    std::optional<SaveReason> reason;
    if (const auto found = m_interrupted.find(g); found != m_interrupted.end()) {
        reason = found->second;
        m_interrupted.erase(found);
    }
    const std::string text = transcript.text;
    if (trimmed(text).empty()) {
        removeSpool(run->spool);
        m_inFlight -= 1;
        settle();
        const auto error = std::make_exception_ptr(DictationError::nothingHeard());
        each([&](DictationObserver& observer) { observer.dictationFailedForGeneration(error, g); });
        return;
    }

    std::optional<DeliveryOutcome> outcome;
    std::exception_ptr deliveryError;
    if (reason) {
        outcome = DeliveryOutcome::saved(*reason);
    } else if (run->secureField && !(run->focus && run->focus->isSecure)) {
        // A password field took the focus after the key went down: wherever the focus is now,
        // the words are not typed anywhere.
        Log::info("  secure field focused during the dictation; not pasted");
        outcome = DeliveryOutcome::saved(SaveReason::secureField);
    } else {
        try {
            outcome = m_delivery.deliver(text, run->focus);
        } catch (const DeliveryError&) {
            deliveryError = std::current_exception();
        }
    }
    // Words meant for a password field keep that mark whatever else kept them from the field.
    if (run->secureField && outcome && outcome->kind == DeliveryOutcome::Kind::saved)
        outcome = DeliveryOutcome::saved(SaveReason::secureField);
    // Words of a focus that could not be read, once not pasted, are kept as a password
    // field's would be (as they come back after a crash): under a mask, never in a title.
    if (run->focusUnread && outcome && outcome->kind != DeliveryOutcome::Kind::pasted)
        outcome = DeliveryOutcome::saved(SaveReason::secureField);
    const Seconds delivered = now();
    m_inFlight -= 1;
    settle();
    const std::optional<std::string> app = applicationOf(run->focus);
    // The archive removes the spool once the dictation is stored.
    // The line says what became of the words: a note that could not be written is no save.
    const auto logSaved = [](bool saved, const std::string& why) {
        Log::info(saved ? "  kept: saved to My dictations \u00B7 " + why
                        : "  not kept: My dictations could not save it \u00B7 " + why);
    };
    const auto keep = [&](FinishedDictation::Kept kept, std::optional<SaveReason> why) -> std::optional<std::string> {
        if (!m_archive) {
            removeSpool(run->spool);
            return std::nullopt;
        }
        return m_archive->keep(FinishedDictation{.text = text,
                                                 .samples = run->samples,
                                                 .date = m_services.clock.now(),
                                                 .kept = kept,
                                                 .app = app,
                                                 .reason = why,
                                                 .spool = run->spool,
                                                 .keepsNoWords = run->focusUnread});
    };

    if (deliveryError) {
        keep(FinishedDictation::Kept::copied, std::nullopt);
        Log::info("  kept: copied");
        each([&](DictationObserver& observer) { observer.dictationFailedForGeneration(deliveryError, g); });
        return;
    }

    std::optional<std::string> noteID;
    switch (outcome->kind) {
    case DeliveryOutcome::Kind::pasted:
        noteID = keep(FinishedDictation::Kept::pasted, std::nullopt);
        Log::info("  kept: pasted");
        break;
    case DeliveryOutcome::Kind::savedAsNote:
        noteID = keep(FinishedDictation::Kept::voiceNote, std::nullopt);
        logSaved(noteID.has_value(), "nothing focused");
        break;
    case DeliveryOutcome::Kind::saved:
        noteID = keep(FinishedDictation::Kept::voiceNote, outcome->reason);
        logSaved(noteID.has_value(), logText(*outcome->reason));
        break;
    }
    if (outcome->kind != DeliveryOutcome::Kind::pasted && !noteID) {
        const auto error = std::make_exception_ptr(VoiceNoteError());
        each([&](DictationObserver& observer) { observer.dictationFailedForGeneration(error, g); });
        return;
    }
    DictationResult result;
    result.captureDuration = run->duration;
    result.transcriptionTime = run->transcribed - run->started;
    result.charCount = static_cast<int>(Unicode::characterCount(text));
    result.captureStop = run->captureStop;
    result.transcriber = run->timings;
    result.processing = run->processed - run->transcribed;
    result.delivery = delivered - run->processed;
    result.releaseToText = delivered - run->releasedAt;
    result.pressToFirstSample = run->pressToFirstSample;
    result.outcome = *outcome;
    result.noteID = noteID;
    result.app = app;
    result.generation = g;
    each([&](DictationObserver& observer) { observer.dictationFinished(result); });
}

std::optional<std::filesystem::path> DictationController::spoolSamples(const std::vector<float>& samples,
                                                                       bool secureField) {
    if (!m_capture.spoolFolder) return std::nullopt;
    std::unique_ptr<AudioSpool> spool = AudioSpool::create(*m_capture.spoolFolder, m_services.clock.now(), secureField);
    if (!spool) return std::nullopt;
    spool->append(samples);
    spool->flush();
    // A file that lost samples on the way is still worth more than none: recovery reads it.
    return spool->url();
}

void DictationController::transcriptionFailed(std::shared_ptr<Run> run, std::exception_ptr error) {
    const int g = run->generation;
    // Words are never lost: a capture that ran without a spool file gets one now.
    if (!run->spool) run->spool = spoolSamples(run->samples, run->secureField || run->focusUnread);
    Log::info("transcription failed: " + exceptionDescription(error) +
              (run->spool ? "; audio kept for recovery at next launch" : ""));
    m_transcribing.erase(g);
    m_interrupted.erase(g);
    m_inFlight -= 1;
    settle();
    const std::exception_ptr reported =
        run->spool ? std::make_exception_ptr(DictationError::transcriptionFailed()) : error;
    each([&](DictationObserver& observer) { observer.dictationFailedForGeneration(reported, g); });
}

} // namespace tovrin
