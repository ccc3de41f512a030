#include "OrvelCore/MenuBar/RecordingIndicator.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Theme/ThemeAppearance.hpp"
#include "OrvelCore/Transcription/LiveMeeting.hpp"

using namespace std::chrono_literals;

namespace tovrin {

namespace {

constexpr double fadeLength = 0.12;
constexpr auto fadeStepDelay = 8ms;
constexpr double bodyInsetX = 100;
constexpr double bodyInsetY = 14;
constexpr double bodyWidth = 320;
constexpr double bodyHeight = 44;
constexpr double pillGap = 6;

std::chrono::nanoseconds secondsDuration(double seconds) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
}

// "{x, y}", the form the origin is stored in; anything else counts as no origin.
std::optional<IndicatorPoint> parsePoint(const std::string& text) {
    double x = 0;
    double y = 0;
    char close = 0;
    int consumed = 0;
    if (std::sscanf(text.c_str(), "{%lf, %lf%c%n", &x, &y, &close, &consumed) != 3 || close != '}') return std::nullopt;
    if (static_cast<std::size_t>(consumed) != text.size() || !std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    return IndicatorPoint{x, y};
}

std::string pointText(IndicatorPoint point) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "{%g, %g}", point.x, point.y);
    return buffer;
}

} // namespace

IndicatorRect IndicatorRect::intersected(const IndicatorRect& other) const {
    const double left = std::max(x, other.x);
    const double top = std::max(y, other.y);
    const double right = std::min(maxX(), other.maxX());
    const double bottom = std::min(maxY(), other.maxY());
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

RecordingIndicator::RecordingIndicator(Placement placement, bool preview, Environment environment)
    : m_placement(placement)
    , m_preview(preview)
    , m_mainQueue(environment.mainQueue)
    , m_clock(environment.clock)
    , m_levelClock(environment.levelClock)
    , m_defaults(environment.defaults)
    , m_surfaces(environment.surfaces) {
    if (m_surfaces.appearance)
        m_motionConnection = m_surfaces.appearance->changed.connect([this] { reduceMotionChanged(); });
    if (m_placement == Placement::dictation) {
        ensurePanel();
        m_surfaces.dictationIndicator = this;
    }
}

RecordingIndicator::~RecordingIndicator() {
    m_alive.reset();
    cancelTranscriptWork();
    if (m_transcriptPanel) m_transcriptPanel->onHover = nullptr;
    cancelPendingHide();
    cancelFade();
    if (m_slowStartWork) m_mainQueue.cancel(*m_slowStartWork);
    if (m_surfaces.dictationIndicator == this) m_surfaces.dictationIndicator = nullptr;
    if (m_placement == Placement::recording && m_panel && m_panel->isVisible()) m_surfaces.recordingPillFrame.reset();
    if (m_panel) m_panel->onMoved = nullptr;
}

std::function<void()> RecordingIndicator::weakly(std::function<void()> work) {
    return [alive = std::weak_ptr(m_alive), work = std::move(work)] {
        if (!alive.expired()) work();
    };
}

IndicatorPanel* RecordingIndicator::ensurePanel() {
    if (m_panel || !m_surfaces.makePanel) return m_panel.get();
    m_panel = m_surfaces.makePanel(*this);
    if (!m_panel) return nullptr;
    m_panel->setIgnoresMouse(m_placement == Placement::dictation);
    if (m_placement == Placement::recording) m_panel->onMoved = weakly([this] { panelMoved(); });
    return m_panel.get();
}

bool RecordingIndicator::reducedMotion() const {
    return previewReducedMotion || (m_surfaces.appearance && m_surfaces.appearance->reduceMotion());
}

void RecordingIndicator::setIgnoresMouse(bool ignores) {
    if (m_placement != Placement::dictation) return;
    if (auto* panel = ensurePanel()) panel->setIgnoresMouse(ignores);
}

void RecordingIndicator::cancelPendingHide() {
    if (m_hideWork) m_mainQueue.cancel(*m_hideWork);
    m_hideWork.reset();
}

void RecordingIndicator::cancelFade() {
    if (m_fadeTask) m_mainQueue.cancel(*m_fadeTask);
    m_fadeTask.reset();
}

void RecordingIndicator::resetLevels() {
    model.microphoneMeter = {};
    model.systemMeter = {};
    model.microphoneLevels = IndicatorModel::emptyLevels;
    model.systemLevels = IndicatorModel::emptyLevels;
}

// ---- Owner operations

void RecordingIndicator::showRecording(const std::string& source, bool microphone, bool systemAudio,
                                       bool audioOnly) {
    cancelPendingHide();
    model.setMode(IndicatorModel::Mode::recording());
    model.elapsed = "0:00";
    model.source = source;
    model.microphone = microphone;
    model.systemAudio = systemAudio;
    model.audioOnly = audioOnly;
    model.health = AudioHealth::waiting;
    model.problem.reset();
    resetLevels();
    model.changed.emit();
    present();
}

void RecordingIndicator::update(AudioHealth health, double elapsedSeconds) {
    model.elapsed = clockText(elapsedSeconds);
    model.health = health;
    model.changed.emit();
}

void RecordingIndicator::microphoneLevel(float sample) {
    m_mainQueue.post(weakly([this, sample] { feedMicrophone(sample); }));
}

void RecordingIndicator::systemLevel(float sample) {
    m_mainQueue.post(weakly([this, sample] {
        if (const auto level = model.systemMeter.update(sample, levelUptime())) {
            IndicatorModel::push(model.systemLevels, *level);
            model.changed.emit();
        }
    }));
}

void RecordingIndicator::dictationLevel(float sample, int generation) {
    m_mainQueue.post(weakly([this, sample, generation] {
        if (generation == m_latest) feedMicrophone(sample);
    }));
}

void RecordingIndicator::feedMicrophone(float sample) {
    bool changed = false;
    if (model.awaitingAudio) {
        model.awaitingAudio = false;
        model.slowStart = false;
        changed = true;
    }
    if (const auto level = model.microphoneMeter.update(sample, levelUptime())) {
        IndicatorModel::push(model.microphoneLevels, *level);
        changed = true;
    }
    if (changed) model.changed.emit();
}

void RecordingIndicator::showMeetingLaunch(const std::string& message) {
    cancelPendingHide();
    model.setMode(IndicatorModel::Mode::error(message));
    model.openingMeeting = true;
    model.errorAction = localized("Cancel");
    model.changed.emit();
    setIgnoresMouse(false);
    present();
}

void RecordingIndicator::showOffer(const std::string& appName) {
    cancelPendingHide();
    model.setMode(IndicatorModel::Mode::offer(appName));
    present();
    m_hideWork = m_mainQueue.after(120s, weakly([this] {
        m_hideWork.reset();
        if (model.mode().kind != IndicatorModel::Mode::Kind::offer) return;
        startHiding();
        if (onDismissOffer) onDismissOffer();
    }));
}

bool RecordingIndicator::isShowingOffer() const {
    // Without a window the offer still stands for as long as it would be on screen.
    const bool up = m_panel ? m_panel->isVisible() : m_targetVisible;
    return model.mode().kind == IndicatorModel::Mode::Kind::offer && up;
}

void RecordingIndicator::showMeetingReminder(const AgendaMeeting& meeting) {
    cancelPendingHide();
    model.setMode(IndicatorModel::Mode::meetingReminder(meeting));
    present();
}

void RecordingIndicator::acceptMeetingReminder(MeetingReminderAction action) {
    if (model.mode().kind != IndicatorModel::Mode::Kind::meeting) return;
    std::function<void()> work = prepareMeetingReminderAction ? prepareMeetingReminderAction(action) : nullptr;
    cancelPendingHide();
    startHiding();
    if (!work) return;
    if (reducedMotion()) {
        work();
        return;
    }
    // The work runs once the pill has faded out, so what it opens is not drawn under the pill.
    m_mainQueue.after(secondsDuration(fadeLength), weakly(std::move(work)));
}

void RecordingIndicator::showModelNotReady(const ModelLoadStatus::State& state, std::function<void()> showWhole) {
    if (state.phase.kind == ModelLoadStatus::Phase::Case::failed && state.phase.reason && showWhole) {
        showError(state.headline(), localized("Show"), 4, std::move(showWhole));
        return;
    }
    showError(state.sentence(), std::nullopt, 4);
}

void RecordingIndicator::showInstruction(const std::string& text, double seconds) {
    model.setMode(IndicatorModel::Mode::instruction(text));
    model.errorAction.reset();
    m_errorAction = nullptr;
    model.changed.emit();
    setIgnoresMouse(true);
    present();
    hide(secondsDuration(seconds));
}

void RecordingIndicator::showError(const std::string& message, std::optional<std::string> actionTitle,
                                   double seconds, std::function<void()> action) {
    const bool hasAction = actionTitle.has_value();
    model.setMode(IndicatorModel::Mode::error(message));
    model.errorAction = std::move(actionTitle);
    m_errorAction = std::move(action);
    model.changed.emit();
    setIgnoresMouse(!hasAction);
    present();
    hide(hasAction ? std::chrono::nanoseconds(5s) : secondsDuration(seconds));
}

void RecordingIndicator::setLiveMeeting(std::shared_ptr<LiveMeeting> meeting) {
    if (m_placement != Placement::recording) return;
    if (meeting != m_liveMeeting) closeTranscript();
    m_liveMeeting = std::move(meeting);
    model.transcriptAvailable = m_liveMeeting != nullptr;
    model.changed.emit();
}

void RecordingIndicator::cancelTranscriptWork() {
    if (m_transcriptWork) m_mainQueue.cancel(*m_transcriptWork);
    m_transcriptWork.reset();
}

void RecordingIndicator::transcriptHover(bool inside) {
    m_overPill = inside;
    updateTranscriptPanel();
}

void RecordingIndicator::transcriptToggle() {
    if (!m_liveMeeting) return;
    m_transcriptPinned = !m_transcriptPinned;
    if (m_transcriptPinned) showTranscript();
    else closeTranscript();
}

void RecordingIndicator::updateTranscriptPanel() {
    cancelTranscriptWork();
    if (!m_liveMeeting || model.mode().kind != IndicatorModel::Mode::Kind::recording) return;
    const bool visible = m_transcriptPanel && m_transcriptPanel->isVisible();
    const bool wanted = m_overPill || m_overTranscript || m_transcriptPinned;
    if (wanted == visible) return;
    // A short rest of the pointer opens it; leaving waits a little longer, so that the pointer
    // can cross from the pill to the panel.
    m_transcriptWork = m_mainQueue.after(wanted ? 250ms : 400ms, weakly([this, wanted] {
        m_transcriptWork.reset();
        if (wanted) showTranscript();
        else closeTranscript();
    }));
}

void RecordingIndicator::showTranscript() {
    if (!m_liveMeeting || !m_panel || !m_panel->isVisible()) return;
    if (!m_transcriptPanel && m_surfaces.makeTranscriptPanel) {
        m_transcriptPanel = m_surfaces.makeTranscriptPanel(*this);
        if (m_transcriptPanel)
            m_transcriptPanel->onHover = [this](bool inside) {
                m_overTranscript = inside;
                updateTranscriptPanel();
            };
    }
    if (!m_transcriptPanel) return;
    m_transcriptPanel->host(m_liveMeeting);
    positionTranscript();
    m_transcriptPanel->orderFront();
    m_liveMeeting->setWatching(true);
    model.transcriptOpen = true;
    model.changed.emit();
}

void RecordingIndicator::closeTranscript() {
    cancelTranscriptWork();
    m_transcriptPinned = false;
    m_overTranscript = false;
    if (m_transcriptPanel) m_transcriptPanel->orderOut();
    if (m_liveMeeting) m_liveMeeting->setWatching(false);
    if (!model.transcriptOpen) return;
    model.transcriptOpen = false;
    model.changed.emit();
}

IndicatorPoint RecordingIndicator::transcriptOrigin(const IndicatorRect& pill, std::optional<IndicatorRect> visible) {
    const double midY = pill.y + pill.height / 2;
    // Above the pill's 44-point body with 6 points between them, unless that leaves the top.
    IndicatorPoint origin{pill.midX() - transcriptWidth / 2, midY - 22 - 6 - transcriptHeight};
    if (!visible) return origin;
    if (origin.y < visible->y) origin.y = midY + 22 + 6;
    origin.x = std::max(origin.x, visible->x + 8);
    origin.x = std::min(origin.x, visible->maxX() - transcriptWidth - 8);
    return origin;
}

void RecordingIndicator::positionTranscript() {
    if (!m_transcriptPanel || !m_panel) return;
    const IndicatorRect pill = m_panel->frame();
    std::optional<IndicatorRect> visible;
    if (m_surfaces.screens) {
        const auto screens = m_surfaces.screens->screens();
        const IndicatorPoint centre{pill.midX(), pill.y + pill.height / 2};
        for (const auto& screen : screens)
            if (screen.frame.contains(centre)) visible = screen.visibleFrame;
        if (!visible && !screens.empty()) visible = screens.front().visibleFrame;
    }
    m_transcriptPanel->setOrigin(transcriptOrigin(pill, visible));
}

void RecordingIndicator::setHotkey(const std::string& displayName) {
    model.hotkey = displayName;
    model.changed.emit();
}

void RecordingIndicator::setTarget(std::optional<std::string> app, bool savesAsNote, int generation) {
    model.target = DictationTarget{std::move(app), savesAsNote, generation};
    model.changed.emit();
}

// ---- Presenting and hiding

void RecordingIndicator::present() {
    auto* panel = ensurePanel();
    m_targetVisible = true;
    if (panel && !panel->isVisible()) {
        placePanel();
        panel->setAlpha(reducedMotion() ? 1 : 0);
        panel->orderFront();
    }
    animateVisibility();
    if (m_placement == Placement::recording && panel) {
        m_surfaces.recordingPillFrame = panel->frame();
        if (m_surfaces.dictationIndicator) m_surfaces.dictationIndicator->moveAside();
    }
}

void RecordingIndicator::hide() {
    model.openingMeeting = false;
    model.errorAction.reset();
    m_errorAction = nullptr;
    model.changed.emit();
    cancelPendingHide();
    startHiding();
}

void RecordingIndicator::hide(std::chrono::nanoseconds delay) {
    cancelPendingHide();
    m_hideWork = m_mainQueue.after(delay, weakly([this] {
        m_hideWork.reset();
        startHiding();
    }));
}

void RecordingIndicator::startHiding() {
    closeTranscript();
    m_targetVisible = false;
    animateVisibility();
}

void RecordingIndicator::animateVisibility() {
    cancelFade();
    const int generation = ++m_visibilityGeneration;
    if (!m_panel) {
        finishVisibility(generation);
        return;
    }
    const double start = m_panel->alpha();
    const double end = m_targetVisible ? 1 : 0;
    m_fadeBegan = uptime();
    reportFadeSample();
    if (!reducedMotion() && std::abs(start - end) > 0.001) {
        fadeStep(generation, start, end);
        return;
    }
    finishVisibility(generation);
}

void RecordingIndicator::fadeStep(int generation, double start, double end) {
    m_fadeTask.reset();
    if (generation != m_visibilityGeneration || !m_panel) return;
    const double t = std::min((uptime() - m_fadeBegan) / fadeLength, 1.0);
    const double eased = 1 - std::pow(1 - t, 3);
    m_panel->setAlpha(start + (end - start) * eased);
    reportFadeSample();
    if (t >= 1) {
        finishVisibility(generation);
        return;
    }
    m_fadeTask = m_mainQueue.after(fadeStepDelay, weakly([this, generation, start, end] {
        fadeStep(generation, start, end);
    }));
}

void RecordingIndicator::finishVisibility(int generation) {
    if (generation != m_visibilityGeneration) return;
    cancelFade();
    if (!m_panel) return;
    m_panel->setAlpha(m_targetVisible ? 1 : 0);
    if (!m_targetVisible) {
        m_panel->orderOut();
        if (m_placement == Placement::dictation) m_panel->setIgnoresMouse(true);
        else m_surfaces.recordingPillFrame.reset();
    }
    reportFadeSample();
}

void RecordingIndicator::reportFadeSample() {
    if (!m_preview || !m_panel || !previewFadeSample) return;
    const auto kind = model.mode().kind;
    const std::string mode = kind == IndicatorModel::Mode::Kind::meeting     ? "meeting"
                             : kind == IndicatorModel::Mode::Kind::recording ? "recording"
                                                                             : "other";
    previewFadeSample(m_targetVisible ? "enter" : "exit", uptime() - m_fadeBegan, m_panel->alpha(),
                      m_panel->isVisible(), mode);
}

void RecordingIndicator::reduceMotionChanged() {
    if (!m_surfaces.appearance || !m_surfaces.appearance->reduceMotion()) return;
    cancelFade();
    finishVisibility(++m_visibilityGeneration);
}

void RecordingIndicator::applyPreviewMotion() {
    model.previewReducedMotion = previewReducedMotion;
    model.changed.emit();
    if (!previewReducedMotion) return;
    cancelFade();
    finishVisibility(++m_visibilityGeneration);
}

// ---- Placement

bool RecordingIndicator::fitsOnScreen(IndicatorPoint origin) const {
    if (!m_surfaces.screens) return false;
    const IndicatorRect body{origin.x + bodyInsetX, origin.y + bodyInsetY, bodyWidth, bodyHeight};
    for (const auto& screen : m_surfaces.screens->screens())
        if (body.intersected(screen.visibleFrame).area() >= body.area() / 2) return true;
    return false;
}

std::optional<IndicatorPoint> RecordingIndicator::storedOrigin() const {
    const auto value = m_defaults.value(originKey);
    if (!value || !value->is_string()) return std::nullopt;
    return parsePoint(value->get<std::string>());
}

void RecordingIndicator::placeBeside(const IndicatorRect& recordingFrame) {
    // The dictation body sits 6 points under the recording body, or over it when under
    // would leave every screen.
    const double x = recordingFrame.midX() - panelWidth / 2;
    IndicatorPoint origin{x, recordingFrame.y + bodyHeight + pillGap};
    const bool anyScreen = m_surfaces.screens && !m_surfaces.screens->screens().empty();
    if (anyScreen && !fitsOnScreen(origin)) origin.y = recordingFrame.y - bodyHeight - pillGap;
    m_panel->setOrigin(origin);
}

void RecordingIndicator::placePanel() {
    m_placing = true;
    if (m_placement == Placement::dictation && m_surfaces.recordingPillFrame) {
        placeBeside(*m_surfaces.recordingPillFrame);
        m_placing = false;
        return;
    }
    if (const auto origin = storedOrigin(); origin && fitsOnScreen(*origin)) {
        m_panel->setOrigin(*origin);
        m_placing = false;
        return;
    }
    if (m_surfaces.screens) {
        const auto screens = m_surfaces.screens->screens();
        const auto pointer = m_surfaces.screens->pointer();
        auto under = std::find_if(screens.begin(), screens.end(),
                                  [&](const ScreenLayout::Screen& screen) { return screen.frame.contains(pointer); });
        if (under == screens.end() && !screens.empty()) under = screens.begin();
        if (under != screens.end()) {
            // Top centre: the pill's body 12 points under the visible top.
            const auto& visible = under->visibleFrame;
            m_panel->setOrigin({visible.midX() - panelWidth / 2, visible.y - 2});
        }
    }
    m_placing = false;
}

void RecordingIndicator::moveAside() {
    if (!m_panel || !m_panel->isVisible() || !m_surfaces.recordingPillFrame) return;
    placeBeside(*m_surfaces.recordingPillFrame);
}

void RecordingIndicator::panelMoved() {
    m_surfaces.recordingPillFrame = m_panel->frame();
    if (m_transcriptPanel && m_transcriptPanel->isVisible()) positionTranscript();
    if (m_surfaces.dictationIndicator) m_surfaces.dictationIndicator->moveAside();
    if (m_placing || m_preview) return;
    const auto frame = m_panel->frame();
    m_defaults.set(originKey, Json(pointText({frame.x, frame.y})));
}

// ---- Dictation

void RecordingIndicator::dictationStarted() {
    cancelPendingHide();
    model.setMode(IndicatorModel::Mode::dictating());
    model.target.reset();
    model.handsFree = false;
    model.awaitingAudio = true;
    model.slowStart = false;
    if (m_slowStartWork) m_mainQueue.cancel(*m_slowStartWork);
    m_slowStartWork = m_mainQueue.after(350ms, weakly([this] {
        m_slowStartWork.reset();
        if (!model.awaitingAudio || model.mode().kind != IndicatorModel::Mode::Kind::dictating) return;
        model.slowStart = true;
        model.changed.emit();
    }));
    model.microphone = true;
    model.systemAudio = false;
    resetLevels();
    model.changed.emit();
    setIgnoresMouse(true);
    present();
}

void RecordingIndicator::dictationTargeted(const DictationTarget& target) {
    m_latest = target.generation;
    model.target = target;
    model.changed.emit();
}

void RecordingIndicator::dictationLocked() {
    if (model.mode().kind != IndicatorModel::Mode::Kind::dictating) return;
    model.handsFree = true;
    model.changed.emit();
    setIgnoresMouse(false);
}

void RecordingIndicator::dictationTranscribing() {
    cancelPendingHide();
    setIgnoresMouse(true);
    model.setMode(IndicatorModel::Mode::transcribing());
    present();
}

void RecordingIndicator::dictationFinished(const DictationResult& result) {
    if (result.generation != m_latest) return;
    cancelPendingHide();
    const bool pasted = result.outcome.kind == DeliveryOutcome::Kind::pasted;
    model.setMode(IndicatorModel::Mode::dictated(result.outcome));
    if (result.app) model.target = DictationTarget{result.app, !pasted, 0};
    m_shownNote = result.noteID;
    model.noteCopied = false;
    model.changed.emit();
    setIgnoresMouse(pasted || !result.noteID);
    present();
    hide(pasted ? std::chrono::nanoseconds(1400ms) : std::chrono::nanoseconds(5s));
}

void RecordingIndicator::dictationFailed(const std::exception_ptr& error) { showFailure(error); }

void RecordingIndicator::dictationFailedForGeneration(const std::exception_ptr& error, int generation) {
    if (generation == m_latest) showFailure(error);
}

void RecordingIndicator::showFailure(const std::exception_ptr& error) {
    bool canUseDefault = false;
    try {
        if (error) std::rethrow_exception(error);
    } catch (const DictationError& dictationError) {
        canUseDefault =
            dictationError.errorCase() == DictationError::Case::silentInput && dictationError.canUseDefault();
    } catch (...) {
    }
    const auto message = userMessageOf(error);
    if (!message || message->empty()) {
        hide();
        return;
    }
    if (canUseDefault) showError(*message, localized("Use System Default"), 4);
    else showError(*message, std::nullopt, 4);
}

// ---- Presses

void RecordingIndicator::pressStop() {
    const auto& stop = m_placement == Placement::dictation ? onStopHandsFree : onStop;
    if (stop) stop();
}

void RecordingIndicator::pressShowNote() {
    if (!m_shownNote) return;
    const std::string note = *m_shownNote;
    hide();
    if (onShowNote) onShowNote(note);
}

void RecordingIndicator::pressCopyNote() {
    if (!m_shownNote || !onCopyNote) return;
    if (!onCopyNote(*m_shownNote)) return;
    model.noteCopied = true;
    model.changed.emit();
    hide(1400ms);
}

void RecordingIndicator::pressCopy() {
    if (model.mode().kind == IndicatorModel::Mode::Kind::notice && noticeActions) {
        if (noticeActions->copy) noticeActions->copy();
    } else if (onCopy) {
        onCopy();
    }
}

void RecordingIndicator::pressAct() {
    const bool openingMeeting = model.openingMeeting;
    auto own = std::exchange(m_errorAction, nullptr);
    hide();
    const auto& action = openingMeeting ? onCancelMeetingLaunch : own ? own : onUseSystemDefault;
    if (action) action();
}

void RecordingIndicator::pressReveal() {
    if (model.mode().kind == IndicatorModel::Mode::Kind::notice && noticeActions) {
        if (noticeActions->show) noticeActions->show();
    } else if (onReveal) {
        onReveal();
    }
}

void RecordingIndicator::pressAccept() {
    if (model.mode().kind == IndicatorModel::Mode::Kind::meeting) {
        acceptMeetingReminder(MeetingReminderAction::record);
        return;
    }
    hide();
    if (onAcceptOffer) onAcceptOffer();
}

void RecordingIndicator::pressDismiss() {
    if (model.mode().kind == IndicatorModel::Mode::Kind::meeting) {
        acceptMeetingReminder(MeetingReminderAction::dismiss);
        return;
    }
    hide();
    if (onDismissOffer) onDismissOffer();
}

} // namespace tovrin
