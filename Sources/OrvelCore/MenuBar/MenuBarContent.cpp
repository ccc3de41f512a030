#include "OrvelCore/MenuBar/MenuBarContent.hpp"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>

#include "OrvelCore/Dictation/SaveReason.hpp"
#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"

namespace tovrin::MenuBarContent {
namespace {

using Kind = MenuAction::Kind;
using Recent = MenuBarState::Recent;

constexpr std::chrono::seconds meetingLookahead{1800};
constexpr std::size_t dictationTitleLimit = 44;
constexpr std::size_t shortTitleLimit = 13;

MenuItemSpec row(std::string title, MenuAction action) {
    MenuItemSpec menuRow;
    menuRow.title = std::move(title);
    menuRow.action = std::move(action);
    return menuRow;
}

MenuItemSpec row(const char* key, MenuAction action) {
    return row(localized(key), std::move(action));
}

// Whole minutes from `now` to `start`, rounded up.
long long minutesUntil(Date start, Date now) {
    const double seconds = std::chrono::duration<double>(start - now).count();
    return static_cast<long long>(std::ceil(seconds / 60));
}

struct LocalDay {
    int year = 0;
    int month = 0;
    int day = 0;
    bool operator==(const LocalDay&) const = default;
};

LocalDay localDay(std::time_t time) {
    std::tm parts{};
    localtime_r(&time, &parts);
    return {parts.tm_year, parts.tm_mon, parts.tm_mday};
}

LocalDay localDay(Date date) {
    return localDay(std::chrono::system_clock::to_time_t(date));
}

// The day before `now`'s, in the local calendar (noon avoids the edges of a clock change).
std::optional<LocalDay> dayBefore(Date now) {
    std::time_t time = std::chrono::system_clock::to_time_t(now);
    std::tm parts{};
    localtime_r(&time, &parts);
    parts.tm_mday -= 1;
    parts.tm_hour = 12;
    parts.tm_min = 0;
    parts.tm_sec = 0;
    parts.tm_isdst = -1;
    const std::time_t before = std::mktime(&parts);
    if (before == static_cast<std::time_t>(-1)) return std::nullopt;
    return localDay(before);
}

std::string withoutDots(std::string text) {
    std::erase(text, '.');
    return text;
}

bool isTranscribing(const Recent& recent) {
    return std::holds_alternative<Recent::Transcribing>(recent.status);
}

bool isSummarizing(const Recent& recent) {
    return std::holds_alternative<Recent::Summarizing>(recent.status);
}

// The row that copies a recording's media.
MenuEntry copyMediaRow(const Recent& recent) {
    return MenuEntry::item(row(recent.isAudio ? "Copy Audio" : "Copy Video", {Kind::copyVideo, recent.id}));
}

std::vector<MenuEntry> recentChildren(const Recent& recent) {
    const auto child = [&](const char* title, Kind kind) { return MenuEntry::item(row(title, {kind, recent.id})); };
    std::vector<MenuEntry> children;
    const auto openAndShow = [&] {
        children.push_back(child("Open", Kind::open));
        children.push_back(child("Show in File Manager", Kind::reveal));
        children.push_back(MenuEntry::separator());
    };
    if (recent.isVoiceNote) {
        openAndShow();
        children.push_back(child("Copy Text", Kind::copyTranscript));
        return children;
    }
    if (std::holds_alternative<Recent::Ready>(recent.status)) {
        openAndShow();
        if (recent.hasSummary) {
            if (recent.hasTasks) children.push_back(child("Copy Tasks", Kind::copyChanges));
            children.push_back(child("Copy Summary", Kind::copySummary));
        }
        if (recent.hasTranscript) children.push_back(child("Copy Transcript", Kind::copyTranscript));
        children.push_back(MenuEntry::separator());
        if (recent.hasEvidence) children.push_back(child("Copy Evidence", Kind::copyEvidence));
        children.push_back(copyMediaRow(recent));
        children.push_back(MenuEntry::separator());
        children.push_back(child("Redo Transcript and Summary…", Kind::redo));
        return children;
    }
    if (std::holds_alternative<Recent::Failed>(recent.status)) {
        children.push_back(child("Try Again", Kind::retry));
        children.push_back(MenuEntry::separator());
    }
    openAndShow();
    if (recent.hasTranscript) children.push_back(child("Copy Transcript", Kind::copyTranscript));
    children.push_back(copyMediaRow(recent));
    return children;
}

std::string dictationTitle(const MenuBarState::Dictation& dictation) {
    if (dictation.secureField) return label(SaveReason::secureField);
    std::string text = dictation.text;
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (Unicode::characterCount(text) <= dictationTitleLimit) return text;
    return Unicode::trimmedWhitespace(Unicode::prefixCharacters(text, dictationTitleLimit - 1)) + "…";
}

std::vector<MenuEntry> recordSection(const MenuBarState& state, const std::vector<MenuMicrophoneChoice>& microphones) {
    MenuItemSpec screen = row("Record Screen", Kind::record);
    screen.combo = state.recordKey;
    MenuItemSpec pick = row("Record App or Window…", Kind::pick);
    pick.combo = state.pickKey;
    MenuItemSpec audio = row("Record Audio", Kind::recordAudio);
    audio.combo = state.recordAudioKey;
    MenuItemSpec sound = row("Audio", Kind::none);
    sound.subtitle = state.microphone + " · " + localized(state.systemAudio ? "Computer audio" : "No computer audio");
    sound.children = audioMenu(state, microphones);
    return {MenuEntry::item(std::move(screen)), MenuEntry::item(std::move(pick)), MenuEntry::item(std::move(audio)),
            MenuEntry::item(dictateItem(state)), MenuEntry::item(std::move(sound))};
}

std::vector<MenuEntry> applicationSection(const MenuBarState& state) {
    std::vector<MenuEntry> section;
    MenuItemSpec open = row("Open Tovrin", Kind::openApp);
    open.key = "o";
    open.commandOnly = true;
    section.push_back(MenuEntry::item(std::move(open)));
    MenuItemSpec settings = row("Settings…", Kind::settings);
    settings.key = ",";
    settings.commandOnly = true;
    section.push_back(MenuEntry::item(std::move(settings)));
    if (state.recordingAvailable) section.push_back(MenuEntry::item(row("Team…", Kind::team)));
    if (state.recordingAvailable && state.joinTeam) section.push_back(MenuEntry::item(row("Join a Team…", Kind::joinTeam)));
    section.push_back(MenuEntry::item(row("Send Feedback…", Kind::feedback)));
    MenuItemSpec version = row(localizedFormat("Tovrin %@", {state.version}), Kind::none);
    version.enabled = false;
    section.push_back(MenuEntry::item(std::move(version)));
    if (state.canCheckForUpdates && state.update.kind == UpdateState::Kind::none)
        section.push_back(MenuEntry::item(row("Check for Updates…", Kind::checkForUpdates)));
    return section;
}

} // namespace

std::string localizedDate(Date date, const char* skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(interfaceLocale().c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status)) return {};
    icu::SimpleDateFormat formatter(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    return formattedDate(date, formatter);
}

std::vector<MenuEntry> entries(const MenuBarState& state, const std::vector<MenuMicrophoneChoice>& microphones) {
    std::vector<std::vector<MenuEntry>> sections;

    if (state.alert) sections.push_back({MenuEntry::item(alertItem(*state.alert, state.modelFailure))});
    if (state.recordingAvailable && !state.recording && state.recordingProblem)
        sections.push_back({MenuEntry::item(recordingProblemItem(*state.recordingProblem))});
    if (const auto update = menuText(state.update, state.updateWaits || state.recording.has_value())) {
        MenuItemSpec menuRow = row(update->title, Kind::installUpdate);
        if (!update->subtitle.empty()) menuRow.subtitle = update->subtitle;
        menuRow.enabled = update->enabled;
        sections.push_back({MenuEntry::item(std::move(menuRow))});
    }

    if (state.recordingAvailable) {
        if (!state.recording) {
            if (const auto meeting = nextMeeting(state)) {
                MenuItemSpec menuRow = row(localizedFormat("Record %@", {meeting->title}), {Kind::meeting, meeting->id});
                std::string times = localizedDate(meeting->start, "jmm") + " – " + localizedDate(meeting->end, "jmm");
                if (meeting->place) times += " · " + *meeting->place;
                menuRow.subtitle = std::move(times);
                sections.push_back(
                    {MenuEntry::header(meetingHeader(meeting->start, state.now)), MenuEntry::item(std::move(menuRow))});
            }
            sections.push_back(recordSection(state, microphones));
        } else {
            MenuItemSpec stop = row("Stop Recording", Kind::stop);
            stop.subtitle = recordingSummary(*state.recording);
            stop.combo = state.recordKey;
            stop.live = true;
            sections.push_back({MenuEntry::item(std::move(stop))});
        }
        if (!state.recent.empty()) {
            std::vector<MenuEntry> section{MenuEntry::header(localized("Recent"))};
            for (std::size_t index = 0; index < state.recent.size() && index < 4; ++index)
                section.push_back(MenuEntry::item(recentItem(state.recent[index], state.now)));
            sections.push_back(std::move(section));
        }
    } else {
        sections.push_back({MenuEntry::item(dictateItem(state))});
    }

    if (!state.dictations.empty()) {
        std::vector<MenuEntry> section{MenuEntry::header(localized("Recent Dictations"))};
        for (std::size_t index = 0; index < state.dictations.size() && index < 3; ++index) {
            const auto& dictation = state.dictations[index];
            MenuItemSpec menuRow = row(dictationTitle(dictation), {Kind::copyDictation, dictation.id});
            menuRow.subtitle = localized("Copy") + " · " + dayText(dictation.date, state.now);
            section.push_back(MenuEntry::item(std::move(menuRow)));
        }
        sections.push_back(std::move(section));
    }

    sections.push_back(applicationSection(state));

    MenuItemSpec quit = row("Quit Tovrin", Kind::quit);
    quit.key = "q";
    quit.commandOnly = true;
    sections.push_back({MenuEntry::item(std::move(quit))});

    std::vector<MenuEntry> joined;
    for (auto& section : sections) {
        if (!joined.empty()) joined.push_back(MenuEntry::separator());
        for (auto& entry : section)
            joined.push_back(std::move(entry));
    }
    return joined;
}

StatusLook statusLook(const MenuBarState& state) {
    using LookKind = StatusLook::Kind;
    if (state.recording) return {LookKind::recording, clockText(state.recording->elapsed)};
    if (state.recordingAvailable && state.recordingProblem) return {LookKind::recordingAlert, {}};

    const MenuBarState::Meeting* soonest = nullptr;
    for (const auto& meeting : state.meetings) {
        if (meeting.end <= state.now) continue;
        if (!soonest || meeting.start < soonest->start) soonest = &meeting;
    }
    if (soonest) {
        const long long minutes = minutesUntil(soonest->start, state.now);
        if (minutes <= 30) {
            const std::string when =
                minutes < 1 ? localized("now") : localizedFormat("in %@", {minutesText(minutes)});
            return {LookKind::meeting, shortMeetingTitle(soonest->title) + " · " + when};
        }
    }

    if (std::any_of(state.recent.begin(), state.recent.end(), isTranscribing))
        return {LookKind::processing, localized("Transcribing…")};
    if (std::any_of(state.recent.begin(), state.recent.end(), isSummarizing))
        return {LookKind::processing, localized("Summarizing…")};
    if (state.alert && *state.alert != MenuBarState::Alert::modelLoading) return {LookKind::alert, {}};
    return {LookKind::idle, {}};
}

std::vector<MenuEntry> signedOutEntries(bool recording) {
    std::vector<MenuEntry> list{MenuEntry::item(row("Sign In…", Kind::openApp))};
    if (recording) list.push_back(MenuEntry::item(row("Stop Recording", Kind::stop)));
    list.push_back(MenuEntry::separator());
    list.push_back(MenuEntry::item(row("Check for Updates…", Kind::checkForUpdates)));
    list.push_back(MenuEntry::item(row("Quit Tovrin", Kind::quit)));
    return list;
}

std::optional<MenuBarState::Meeting> nextMeeting(const MenuBarState& state) {
    const MenuBarState::Meeting* found = nullptr;
    for (const auto& meeting : state.meetings) {
        if (meeting.end <= state.now || meeting.start > state.now + meetingLookahead) continue;
        if (!found || meeting.start < found->start) found = &meeting;
    }
    if (!found) return std::nullopt;
    return *found;
}

std::string meetingHeader(Date start, Date now) {
    const long long minutes = minutesUntil(start, now);
    if (minutes < 1) return localized("Now");
    if (!(localDay(start) == localDay(now))) return localized("Tomorrow");
    return localizedFormat("Starts in %@", {minutesText(minutes)});
}

std::string minutesText(long long minutes) {
    if (minutes >= 60)
        return localizedFormat("%dh %dm", {std::to_string(minutes / 60), std::to_string(minutes % 60)});
    return localizedFormat("%dm", {std::to_string(minutes)});
}

std::string dayText(Date date, Date now) {
    if (localDay(date) == localDay(now)) return localizedDate(date, "jmm");
    if (const auto before = dayBefore(now); before && localDay(date) == *before) return localized("Yesterday");
    return withoutDots(localizedDate(date, "EEEdMMM"));
}

std::string statusText(const Recent& recent) {
    struct Text {
        const Recent& recent;
        std::string operator()(const Recent::Failed& failed) const {
            return localized(failed.summary ? "Summary failed" : "Transcription failed");
        }
        std::string operator()(const Recent::Ready& ready) const {
            if (!recent.hasSummary) return clockText(recent.duration);
            if (ready.openChanges == 1) return localized("1 open task");
            if (ready.openChanges != 0) return localizedFormat("%d open tasks", {std::to_string(ready.openChanges)});
            return localized(recent.hasTasks ? "All tasks done" : "No tasks");
        }
        std::string operator()(const Recent::Waiting&) const { return localized("Waiting"); }
        std::string operator()(const Recent::Transcribing&) const { return localized("Transcribing…"); }
        std::string operator()(const Recent::Summarizing&) const { return localized("Summarizing…"); }
    };
    return std::visit(Text{recent}, recent.status);
}

std::string recordingSummary(const MenuBarState::Recording& recording) {
    std::string text = recording.source       ? *recording.source
                       : recording.audioOnly ? localized("Audio only")
                                             : localized("Full screen");
    text += " · " + (recording.microphone ? *recording.microphone : localized("No microphone"));
    if (recording.systemAudio) text += " · " + localized("Computer audio");
    return text;
}

MenuItemSpec recentItem(const Recent& recent, Date now) {
    MenuItemSpec menuRow = row(recent.title, {Kind::open, recent.id});
    menuRow.subtitle =
        (recent.isVoiceNote ? localized("Voice note") : statusText(recent)) + " · " + dayText(recent.createdAt, now);
    menuRow.children = recentChildren(recent);
    return menuRow;
}

MenuItemSpec dictateItem(const MenuBarState& state) {
    MenuItemSpec menuRow = row("Dictate", Kind::dictate);
    menuRow.subtitle = localizedFormat(state.handsFree ? "Hold %@, or press twice" : "Hold %@", {state.hotkey});
    return menuRow;
}

std::vector<MenuEntry> audioMenu(const MenuBarState& state, const std::vector<MenuMicrophoneChoice>& microphones) {
    std::vector<MenuEntry> menu{MenuEntry::header(localized("Microphone"))};
    for (const auto& choice : microphones) {
        MenuItemSpec menuRow = row(choice.name, {Kind::microphone, choice.id});
        menuRow.subtitle = choice.detail;
        menuRow.checked = choice.selected;
        menu.push_back(MenuEntry::item(std::move(menuRow)));
    }
    menu.push_back(MenuEntry::separator());
    MenuItemSpec systemAudio = row("Include Computer Audio", Kind::systemAudio);
    systemAudio.checked = state.systemAudio;
    menu.push_back(MenuEntry::item(std::move(systemAudio)));
    return menu;
}

MenuItemSpec alertItem(MenuBarState::Alert alert, const std::optional<std::string>& modelFailure) {
    const auto make = [](const char* title, const char* subtitle, Kind kind) {
        MenuItemSpec menuRow = row(title, kind);
        menuRow.subtitle = localized(subtitle);
        menuRow.enabled = kind != Kind::none;
        return menuRow;
    };
    switch (alert) {
    case MenuBarState::Alert::accessibilityMissing:
        return make("Turn On Dictation…", "Needs keyboard access", Kind::fixAlert);
    case MenuBarState::Alert::microphoneMissing:
        return make("Turn On Dictation…", "No microphone connected", Kind::fixAlert);
    case MenuBarState::Alert::secureInput: return make("Dictation Paused", "A password field is active", Kind::none);
    case MenuBarState::Alert::hotkeyOff:
        return make("Check Dictation Permissions…", "The dictation key isn't responding", Kind::fixAlert);
    case MenuBarState::Alert::modelLoading:
        return make("Getting Dictation Ready", "Loading the speech model…", Kind::none);
    case MenuBarState::Alert::modelFailed: {
        MenuItemSpec menuRow = make("Dictation Couldn't Start", "Trying again…", Kind::none);
        // The row is all a tray user sees of it: the reason goes before the retry.
        if (modelFailure) menuRow.subtitle = localizedFormat("%@. Trying again…", {*modelFailure});
        return menuRow;
    }
    }
    return make("Dictation Couldn't Start", "Trying again…", Kind::none);
}

MenuItemSpec recordingProblemItem(RecordingPermissionProblem problem) {
    const bool screen = problem == RecordingPermissionProblem::screenRecording;
    MenuItemSpec menuRow = row(screen ? "Allow Screen Recording…" : "Allow the Microphone…", Kind::fixRecording);
    menuRow.subtitle = localized(screen ? "Tovrin can’t record the screen" : "Recordings can’t hear the microphone");
    return menuRow;
}

std::string shortMeetingTitle(const std::string& title) {
    if (Unicode::characterCount(title) < 15) return title;
    std::string result;
    std::size_t start = 0;
    while (start <= title.size()) {
        std::size_t end = title.find(' ', start);
        if (end == std::string::npos) end = title.size();
        const std::string word = title.substr(start, end - start);
        start = end + 1;
        if (word.empty()) continue;
        const std::string next = result.empty() ? word : result + " " + word;
        if (Unicode::characterCount(next) > shortTitleLimit) break;
        result = next;
    }
    if (result.empty()) return localized("Meeting");
    return result + "…";
}

std::string accessibilityLabel(const StatusLook& look) {
    using LookKind = StatusLook::Kind;
    switch (look.kind) {
    case LookKind::recording: return "Tovrin, " + localizedFormat("Recording %@", {look.text});
    case LookKind::meeting:
    case LookKind::processing: return "Tovrin, " + look.text;
    case LookKind::idle: return "Tovrin";
    case LookKind::alert: return "Tovrin, " + localized("Dictation is not working");
    case LookKind::recordingAlert: return "Tovrin, " + localized("Recording is not allowed");
    }
    return "Tovrin";
}

} // namespace tovrin::MenuBarContent
