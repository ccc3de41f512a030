#include "OrvelCore/MenuBar/MenuSnapshotScenes.hpp"

#include <ctime>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/SettingsFile/HotkeyKey.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"

namespace tovrin::MenuSnapshot {
namespace {

using Recent = MenuBarState::Recent;

constexpr const char* designApplication = "Figma";
constexpr const char* builtInMicrophone = "Built-in Microphone";
constexpr const char* wirelessHeadset = "WH-1000XM5 Headset";
constexpr const char* videoService = "Google Meet";
constexpr const char* otherVideoService = "Zoom";

// The English or the Spanish sample text, by the pass.
std::string sample(const char* english, const char* spanish) {
    return hasLocalizationOverride() ? spanish : english;
}

Date localDate(int year, int month, int day, int hour, int minute) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

Recent recording(const char* id, std::string title, Date created, double duration, Recent::Status status,
                 bool summary, bool transcript, bool evidence, bool tasks) {
    Recent recent;
    recent.id = id;
    recent.title = std::move(title);
    recent.createdAt = created;
    recent.duration = duration;
    recent.status = status;
    recent.hasSummary = summary;
    recent.hasTranscript = transcript;
    recent.hasEvidence = evidence;
    recent.hasTasks = tasks;
    return recent;
}

std::string designRecordingTitle() {
    return localizedFormat("%@ recording", {designApplication});
}

MenuBarState baseState() {
    MenuBarState state;
    state.recordingAvailable = true;
    state.microphone = builtInMicrophone;
    state.systemAudio = true;
    // As the menu's controller names the default key: in the interface language.
    state.hotkey = displayName(HotkeyKey::rightControl);
    state.recent = sampleRecordings();
    state.version = "1.2.0";
    state.canCheckForUpdates = true;
    state.now = sampleNow();
    return state;
}

// The first sample recording, processed, as in the calendar and recording scenes.
void firstRecordingReady(MenuBarState& state) {
    state.recent[0].status = Recent::Ready{3};
    state.recent[0].hasSummary = true;
}

} // namespace

Date sampleNow() {
    static const Date now = localDate(2026, 10, 19, 9, 47);
    return now;
}

Date sampleDay(int days, int hour, int minute) {
    const std::time_t time = std::chrono::system_clock::to_time_t(sampleNow());
    std::tm parts{};
    localtime_r(&time, &parts);
    return localDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday + days, hour, minute);
}

std::vector<Recent> sampleRecordings() {
    return {
        recording("1", sample("Design review", "Revisión de diseño"), sampleDay(0, 9, 31), 754, Recent::Summarizing{},
                  false, true, false, false),
        recording("2", sample("Launch copy review", "Revisión de textos del lanzamiento"), sampleDay(0, 8, 50), 412,
                  Recent::Ready{4}, true, true, true, true),
        recording("3", designRecordingTitle(), sampleDay(-1, 18, 22), 95, Recent::Failed{false}, false, false, false,
                  false),
        recording("4", sample("Pricing with Dana", "Precios con Dana"), sampleDay(-3, 16, 40), 1310, Recent::Ready{0},
                  true, true, true, true),
        recording("5", sample("Weekly design sync", "Sincronización semanal de diseño"), sampleDay(-4, 12, 5), 2650,
                  Recent::Ready{2}, true, true, true, true),
    };
}

std::vector<MenuBarState::Meeting> sampleMeetings() {
    return {
        {"m1", "Northwind project follow-up", sampleDay(0, 10, 0), sampleDay(0, 10, 30), videoService},
        {"m2", "Contoso × Fabrikam", sampleDay(0, 11, 30), sampleDay(0, 12, 0), videoService},
        {"m3", sample("Planning", "Planificación"), sampleDay(1, 10, 0), sampleDay(1, 11, 0), videoService},
        {"m4", "Tailspin Toys", sampleDay(1, 13, 0), sampleDay(1, 13, 30), otherVideoService},
    };
}

std::vector<MenuMicrophoneChoice> sampleMicrophones() {
    return {
        {std::nullopt, localized("System Default"), false, std::nullopt},
        {"a", builtInMicrophone, true, std::nullopt},
        {"b", wirelessHeadset, false, std::nullopt},
    };
}

std::vector<std::pair<std::string, Scene>> scenes() {
    const MenuBarState base = baseState();

    MenuBarState calendar = base;
    calendar.meetings = sampleMeetings();
    firstRecordingReady(calendar);

    MenuBarState recordingState = base;
    recordingState.recording = MenuBarState::Recording{
        .elapsed = 754, .source = designApplication, .microphone = builtInMicrophone, .systemAudio = true};
    firstRecordingReady(recordingState);

    MenuBarState firstRun;
    firstRun.recordingAvailable = true;
    firstRun.microphone = builtInMicrophone;
    firstRun.alert = MenuBarState::Alert::accessibilityMissing;
    firstRun.version = "1.2.0";
    firstRun.canCheckForUpdates = true;
    firstRun.now = sampleNow();

    MenuBarState update = base;
    update.update = UpdateState::ready("1.3.0");

    const auto microphones = sampleMicrophones();
    const std::vector<MenuBarContent::StatusLook> strip{
        {MenuBarContent::StatusLook::Kind::idle, {}},
        MenuBarContent::statusLook(recordingState),
        MenuBarContent::statusLook(calendar),
        MenuBarContent::statusLook(base),
        {MenuBarContent::StatusLook::Kind::alert, {}},
    };

    return {
        {"menu-idle", {base, microphones, std::nullopt, std::nullopt}},
        {"menu-calendar", {calendar, microphones, std::nullopt, std::nullopt}},
        {"menu-recording", {recordingState, microphones, std::nullopt, std::nullopt}},
        {"menu-recent-submenu", {calendar, microphones, calendar.recent[1].title, std::nullopt}},
        {"menu-failed-submenu", {base, microphones, designRecordingTitle(), std::nullopt}},
        {"menu-audio-submenu", {base, microphones, localized("Audio"), std::nullopt}},
        {"menu-first-run", {firstRun, microphones, std::nullopt, std::nullopt}},
        {"menu-update", {update, microphones, std::nullopt, std::nullopt}},
        {"status-items", {base, {}, std::nullopt, strip}},
    };
}

std::string fileName(const std::string& stem, const std::string& appearance, const std::string& language) {
    std::string name = stem + "-" + appearance;
    if (language != "en") name += "-" + language;
    return name + ".png";
}

} // namespace tovrin::MenuSnapshot
