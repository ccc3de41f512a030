#include "OrvelCore/MenuBar/MenuBarController.hpp"

#include <algorithm>
#include <cassert>

namespace tovrin {
namespace {

using Kind = MenuAction::Kind;

// The actions that need no account: nothing, stopping, updates and quitting.
bool passesWithoutAccess(Kind kind) {
    return kind == Kind::none || kind == Kind::stop || kind == Kind::checkForUpdates || kind == Kind::installUpdate ||
           kind == Kind::quit;
}

const MenuItemSpec* firstLiveRow(const std::vector<MenuEntry>& entries) {
    for (const auto& entry : entries)
        if (entry.kind() == MenuEntry::Kind::item && entry.row().live) return &entry.row();
    return nullptr;
}

template <class... Args, class Handler>
void call(const Handler& handler, Args&&... args) {
    if (handler) handler(std::forward<Args>(args)...);
}

} // namespace

MenuBarController::MenuBarController(Services services)
    : m_services(std::move(services)) {
    m_state.version = m_services.version;
    m_state.canCheckForUpdates = static_cast<bool>(m_services.checkForUpdates);
    m_services.statusItem.setEvents({
        .menuNeedsUpdate = [this] { menuNeedsUpdate(); },
        .menuWillOpen = [this] { menuWillOpen(); },
        .menuDidClose = [this] { menuDidClose(); },
        .clicked = [this](const MenuAction& action) { perform(action); },
    });
    refresh();

    // The update status's state and busy flag, now and at every change.
    const auto follow = [this] {
        assert(m_services.mainQueue.isMainThread() && "the update status publishes on the main thread");
        update([this](MenuBarState& state) {
            state.update = m_services.updates.state();
            state.updateWaits = m_services.updates.busy();
        });
    };
    follow();
    m_updates = m_services.updates.changed.connect(follow);
}

MenuBarController::~MenuBarController() {
    if (m_meetingTimer) m_services.mainQueue.cancel(m_meetingTimer->id);
    m_services.statusItem.setEvents({});
}

void MenuBarController::update(const std::function<void(MenuBarState&)>& change) {
    MenuBarState next = m_state;
    change(next);
    if (next == m_state) return;
    m_state = std::move(next);
    refresh();
}

void MenuBarController::setHotkey(const DictationTrigger& trigger) {
    update([&](MenuBarState& state) { state.hotkey = trigger.displayName(); });
}

void MenuBarController::setDictations(std::vector<MenuBarState::Dictation> dictations) {
    update([&](MenuBarState& state) { state.dictations = std::move(dictations); });
}

void MenuBarController::setMeetings(std::vector<MenuBarState::Meeting> meetings) {
    update([&](MenuBarState& state) { state.meetings = std::move(meetings); });
}

void MenuBarController::setMicrophone(std::string name) {
    update([&](MenuBarState& state) { state.microphone = std::move(name); });
}

void MenuBarController::setRecent(std::vector<MenuBarState::Recent> recent) {
    update([&](MenuBarState& state) { state.recent = std::move(recent); });
}

void MenuBarController::setRecording(std::optional<MenuBarState::Recording> recording) {
    const bool had = m_state.recording.has_value();
    m_state.recording = std::move(recording);
    refresh();
    if (had != m_state.recording.has_value()) {
        if (!m_menuIsOpen) return;
        // The open menu shows rows of the other phase: close it, and keep the rows a tray
        // host may still show in step with the state.
        m_services.statusItem.closeMenu();
        m_menuIsOpen = false;
        rebuildMenu();
        return;
    }
    if (!m_hasLiveRow) return;
    const auto entries = MenuBarContent::entries(m_state, {});
    if (const MenuItemSpec* live = firstLiveRow(entries))
        m_hasLiveRow = m_services.statusItem.updateLiveRow(*live);
}

void MenuBarController::updateAlert() {
    using Alert = MenuBarState::Alert;
    std::optional<Alert> alert;
    switch (hotkeyHealth) {
    case HotkeyHealth::ok:
        if (missingPermission == MissingPermission::keyboardAccess) alert = Alert::accessibilityMissing;
        if (missingPermission == MissingPermission::microphone) alert = Alert::microphoneMissing;
        break;
    case HotkeyHealth::secureInputActive: alert = Alert::secureInput; break;
    case HotkeyHealth::tapDisabled: alert = Alert::hotkeyOff; break;
    case HotkeyHealth::accessibilityMissing: alert = Alert::accessibilityMissing; break;
    case HotkeyHealth::modelLoading: alert = Alert::modelLoading; break;
    case HotkeyHealth::modelFailed: alert = Alert::modelFailed; break;
    }
    update([&](MenuBarState& state) {
        state.alert = alert;
        state.modelFailure = alert == Alert::modelFailed ? modelFailure : std::nullopt;
    });
}

void MenuBarController::refresh() {
    call(onStateChange, m_state);
    // The look follows the current time, so a meeting's countdown is never stale.
    MenuBarState current = m_state;
    current.now = m_services.clock.now();
    const auto look = MenuBarContent::statusLook(current);
    m_services.statusItem.show(look, MenuBarContent::accessibilityLabel(look));
    followMeetings(current.now);
    changed.emit();
}

void MenuBarController::followMeetings(Date now) {
    // Ticks each minute while a meeting is near or under way; otherwise one wake-up when the
    // next meeting comes near.
    constexpr auto nearness = std::chrono::minutes(30);
    std::optional<Date> nextStart;
    bool near = false;
    for (const auto& meeting : m_state.meetings) {
        if (meeting.end <= now) continue;
        if (meeting.start - now <= nearness) near = true;
        if (!nextStart || meeting.start < *nextStart) nextStart = meeting.start;
    }
    const std::optional<MeetingTimer> wanted = near ? std::optional(MeetingTimer{true, {}})
                                               : nextStart ? std::optional(MeetingTimer{false, *nextStart - nearness})
                                                           : std::nullopt;
    if (wanted == m_meetingTimer) return;
    if (m_meetingTimer) m_services.mainQueue.cancel(m_meetingTimer->id);
    m_meetingTimer = wanted;
    if (!wanted) return;
    if (wanted->everyMinute) {
        m_meetingTimer->id = m_services.mainQueue.every(meetingTick, [this] { refresh(); });
        return;
    }
    m_meetingTimer->id = m_services.mainQueue.after(wanted->wakeUp - now, [this] {
        m_meetingTimer.reset();
        refresh();
    });
}

void MenuBarController::rebuildMenu() {
    m_state.now = m_services.clock.now();
    m_hasLiveRow = false;
    std::vector<MenuEntry> entries;
    if (m_services.access.allowsCapture()) {
        entries = MenuBarContent::entries(m_state, microphoneChoices ? microphoneChoices()
                                                                     : std::vector<MicrophoneChoice>{});
    } else {
        entries = MenuBarContent::signedOutEntries(m_state.recording.has_value());
    }
    m_services.statusItem.setMenu(entries);
    m_hasLiveRow = firstLiveRow(entries) != nullptr;
}

void MenuBarController::perform(const MenuAction& action) {
    if (!passesWithoutAccess(action.kind) && !m_services.access.requestAccess()) return;
    const std::string id = action.id.value_or(std::string());
    switch (action.kind) {
    case Kind::microphone: call(onSelectMicrophone, action.id); return;
    case Kind::meeting: call(onRecordMeeting, id); return;
    case Kind::copyDictation: call(onCopyDictation, id); return;
    case Kind::open:
    case Kind::copyChanges:
    case Kind::copyEvidence:
    case Kind::copySummary:
    case Kind::copyTranscript:
    case Kind::copyVideo:
    case Kind::reveal:
    case Kind::redo:
    case Kind::retry: call(onRecentAction, action); return;
    case Kind::none: return;
    case Kind::fixAlert: call(onGrantPermissions); return;
    case Kind::fixRecording: call(onFixRecording); return;
    case Kind::record:
    case Kind::stop: call(onToggleRecording); return;
    case Kind::pick: call(onPickAndRecord); return;
    case Kind::recordAudio: call(onRecordAudio); return;
    case Kind::dictate: call(onDictate); return;
    case Kind::systemAudio: call(onToggleSystemAudio); return;
    case Kind::openApp: call(onOpenRecordings); return;
    case Kind::settings: call(onOpenSettings); return;
    case Kind::team: call(onOpenTeamStorage); return;
    case Kind::joinTeam: call(onOpenJoinTeam); return;
    case Kind::feedback: call(m_services.sendFeedback); return;
    case Kind::checkForUpdates: call(m_services.checkForUpdates); return;
    case Kind::installUpdate: call(m_services.installUpdate); return;
    case Kind::quit: call(m_services.quit); return;
    }
}

void MenuBarController::menuNeedsUpdate() {
    assert(m_services.mainQueue.isMainThread() && "menu events arrive on the main thread");
    rebuildMenu();
}

void MenuBarController::menuWillOpen() {
    assert(m_services.mainQueue.isMainThread() && "menu events arrive on the main thread");
    m_menuIsOpen = true;
    call(onMenuOpen);
}

void MenuBarController::menuDidClose() {
    assert(m_services.mainQueue.isMainThread() && "menu events arrive on the main thread");
    m_menuIsOpen = false;
    m_hasLiveRow = false;
}

} // namespace tovrin
