#include "OrvelCore/MenuBar/IndicatorPills.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/MenuBar/MenuBarContent.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"

namespace tovrin {

namespace {

// The recording and dictation pills read the string table straight, never the override
// table of the design previews.
std::string direct(std::string_view key) { return localizedFromStringTable(key); }

std::string directFormat(std::string_view key, std::initializer_list<std::string_view> arguments) {
    return filledFormat(direct(key), arguments);
}

float levelAt(const PillWaveform::Levels& levels, std::size_t index) {
    if (!levels || index >= levels->size()) return 0;
    return std::clamp((*levels)[index], 0.0f, 1.0f);
}

} // namespace

namespace PillWaveform {

std::vector<Bar> bars(Levels microphone, Levels system, double width, double height) {
    const double barWidth = std::max(0.0, (width - gap * (barCount - 1)) / barCount);
    const double pitch = barWidth + gap;
    const double middle = height / 2;
    const double reach = middle - 1;
    std::vector<Bar> result;
    for (int i = 0; i < barCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const double x = i * pitch;
        const double opacity = 0.45 + 0.55 * i / (barCount - 1);
        if (microphone) {
            const double k = std::max(reach * levelAt(microphone, index), 1.0);
            const double h = system ? k : 2 * k;
            result.push_back({x, middle - k, barWidth, h, barWidth / 2, Role::microphone, opacity});
        }
        if (system) {
            const double k = std::max(reach * levelAt(system, index), 1.0);
            if (microphone)
                result.push_back({x, middle + 0.5, barWidth, k, barWidth / 2, Role::system, 0.8 * opacity});
            else
                result.push_back({x, middle - k, barWidth, 2 * k, barWidth / 2, Role::system, 0.8 * opacity});
        }
        if (!microphone && !system) result.push_back({x, middle - 0.5, barWidth, 1, 0, Role::dash, 0.4});
    }
    return result;
}

std::array<FadeStop, 6> fade(double width) {
    if (width <= 0) return {FadeStop{0, 0}, {0, 0.2}, {0, 1}, {1, 1}, {1, 0.2}, {1, 0}};
    const double f = std::min(width / 6, 16.0) / width;
    return {FadeStop{0, 0}, {f / 2, 0.2}, {f, 1}, {1 - f, 1}, {1 - f / 2, 0.2}, {1, 0}};
}

} // namespace PillWaveform

double pillPressScale(bool pressed, bool reduceMotion) { return pressed && !reduceMotion ? 0.93 : 1.0; }

RecordingPillContent recordingPillContent(const IndicatorModel& model) {
    RecordingPillContent pill;
    const bool quiet = model.health == AudioHealth::silent || model.health == AudioHealth::noSignal;
    if (model.problem) {
        pill.title = model.problem->title;
        pill.subtitle = model.problem->detail;
    } else {
        if (model.microphone && model.health == AudioHealth::silent)
            pill.title = direct("Mic silent");
        else if (model.microphone && model.health == AudioHealth::noSignal)
            pill.title = direct("No audio");
        else {
            // The key names its context; without a translation the pill says "Recording".
            constexpr std::string_view key = "Recording (in progress)";
            pill.title = direct(key);
            if (pill.title == key) pill.title = "Recording";
        }
        if (!model.microphone)
            pill.subtitle = directFormat("%@ · no mic", {model.source});
        else if (quiet)
            pill.subtitle = direct("Check your mic");
        else
            pill.subtitle = model.source;
    }
    pill.elapsed = model.elapsed;
    pill.sourceTooltip = model.source;
    pill.attention = model.needsAttention();
    pill.mark = model.markLook();
    pill.micSymbol = model.audioOnly;
    pill.showsMicrophone = model.microphone;
    pill.showsSystem = model.systemAudio;
    pill.highlighted = model.transcriptOpen;
    pill.reportsHover = model.transcriptAvailable;
    pill.levelTooltip = model.transcriptAvailable ? direct("Live transcript · click to keep it open")
                        : model.systemAudio       ? direct("Mic above the line, system audio below.")
                                                  : direct("Mic level");
    pill.stopHelp = model.recordShortcut ? directFormat("Stop recording  %@", {*model.recordShortcut})
                                         : direct("Stop recording");
    pill.stopLabel = direct("Stop recording");
    pill.groupLabel = directFormat("%@, %@, %@", {pill.title, pill.subtitle, pill.elapsed});
    pill.pillLabel = direct("Recording in progress");
    pill.transcriptAction = model.transcriptOpen ? direct("Hide live transcript") : direct("Show live transcript");
    pill.transcriptActionWorks = model.transcriptAvailable;
    return pill;
}

MeetingReminderContent meetingReminderContent(const AgendaMeeting& meeting, Date now) {
    MeetingReminderContent pill;
    pill.title = meeting.reminderTitle();
    const std::string start = MenuBarContent::localizedDate(meeting.start, "jmm");
    pill.timing = start + " · " + meeting.reminderTiming(now);
    pill.tooltip = pill.title + " · " + meeting.calendar;
    pill.groupLabel = pill.title + ", " + start;
    const bool joins = meeting.joinLink().has_value();
    pill.buttonTitle = joins ? localized("Join and record") : localized("Record");
    pill.buttonLabel = localizedFormat(joins ? "Join and record %@" : "Record %@", {pill.title});
    pill.closeLabel = localized("Dismiss meeting reminder");
    return pill;
}

OfferPillContent offerPillContent(const std::string& appName) {
    return {
        .title = localizedFormat("%@ call", {appName}),
        .subtitle = localized("Includes audio"),
        .buttonTitle = localizedFormat("Record %@", {appName}),
        .buttonTooltip = localized("Record this call’s window with its audio"),
        .closeTooltip = localized("Not this call"),
        .closeLabel = localized("Don’t record this call"),
    };
}

DictationPillContent dictationPillContent(const IndicatorModel& model) {
    using Kind = IndicatorModel::Mode::Kind;
    using Outcome = DeliveryOutcome::Kind;
    using Pill = DictationPillContent;
    Pill pill;
    const auto& mode = model.mode();
    // What a finished dictation did; `none` for every other mode.
    enum class Result { none, pasted, note, saved };
    Result result = Result::none;
    std::optional<SaveReason> reason;
    if (mode.kind == Kind::dictated && mode.outcome) {
        switch (mode.outcome->kind) {
        case Outcome::pasted: result = Result::pasted; break;
        case Outcome::savedAsNote: result = Result::note; break;
        case Outcome::saved:
            result = Result::saved;
            reason = mode.outcome->reason;
            break;
        }
    }
    const bool dictating = mode.kind == Kind::dictating;

    if (mode.kind == Kind::transcribing)
        pill.icon = Pill::Icon::spinner;
    else if (result == Result::pasted)
        pill = {.icon = Pill::Icon::checkmark, .tint = Pill::Tint::success, .iconSize = 16};
    else if (result == Result::note)
        pill = {.icon = Pill::Icon::bubble, .tint = Pill::Tint::accent, .iconSize = 15};
    else if (result == Result::saved)
        pill = {.icon = Pill::Icon::tray, .tint = Pill::Tint::accent, .iconSize = 14};

    if (result == Result::note)
        pill.title = direct("Saved as a voice note");
    else if (result == Result::pasted)
        pill.title = direct("Pasted");
    else if (result == Result::saved)
        pill.title = direct("Saved to My dictations");
    else if (mode.kind == Kind::transcribing)
        pill.title = direct("Transcribing…");
    else if (model.slowStart)
        pill.title = direct("Waiting for the mic…");
    else if (model.handsFree)
        pill.title = direct("Dictating hands-free");
    else
        pill.title = direct("Dictating");

    const bool savesAsNote = result != Result::none ? result != Result::pasted : model.target && model.target->savesAsNote;
    if (result == Result::note)
        pill.subtitle = direct("Nothing to paste into");
    else if (result == Result::saved)
        pill.subtitle = reason ? label(*reason) : std::string();
    else if (model.slowStart && dictating)
        pill.subtitle = direct("Start talking when this says Dictating");
    else if (model.handsFree && dictating)
        pill.subtitle = directFormat("Press %@ to finish", {model.hotkey});
    else if (savesAsNote)
        pill.subtitle = direct("Saves as a voice note");
    else if (model.target && model.target->app)
        pill.subtitle = directFormat("Into %@", {*model.target->app});
    else
        pill.subtitle = direct("Into the focused field");
    pill.groupLabel = pill.title + ", " + pill.subtitle;

    if (dictating) {
        pill.trailing = Pill::Trailing::waveform;
        pill.waveformWidth = model.handsFree ? 48 : 64;
        pill.stopButton = model.handsFree;
        if (pill.stopButton) {
            pill.stopHelp = direct("Stop and transcribe");
            pill.stopLabel = direct("Stop dictating");
        }
    } else if (result == Result::note) {
        pill.trailing = Pill::Trailing::show;
        pill.buttonTitle = direct("Show");
    } else if (result == Result::saved) {
        pill.trailing = Pill::Trailing::copy;
        pill.buttonTitle = model.noteCopied ? direct("Copied") : direct("Copy");
    }
    const bool buttonAtEdge = ((result == Result::note || result == Result::saved)) || (model.handsFree && dictating);
    pill.trailingInset = buttonAtEdge ? 7 : 15;
    return pill;
}

} // namespace tovrin
