#include "OrvelUI/Design/DesignSnapshot.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <unicode/timezone.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <set>
#include <system_error>

#include "OrvelCore/Account/AccountMenu.hpp"
#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Account/AppAccess.hpp"
#include "OrvelCore/Design/DesignRecorders.hpp"
#include "OrvelCore/Design/RecordingCopy.hpp"
#include "OrvelCore/Design/SampleData.hpp"
#include "OrvelCore/Foundation/Endpoints.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/ScratchFolder.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Platform/MemoryKeychain.hpp"
#include "OrvelCore/Recordings/RecordingsWindow.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Settings/SettingsWindow.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Team/TeamSyncModel.hpp"
#include "OrvelCore/Capture/AudioHealth.hpp"
#include "OrvelCore/Dictation/DeliveryError.hpp"
#include "OrvelCore/Dictation/DictationRecords.hpp"
#include "OrvelCore/SettingsFile/DictationTrigger.hpp"
#include "OrvelCore/MenuBar/RecordingIndicator.hpp"
#include "OrvelCore/Meetings/AgendaMeeting.hpp"
#include "OrvelCore/Meetings/MeetingAgenda.hpp"
#include "OrvelCore/Onboarding/OnboardingModel.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Transcription/LiveMeeting.hpp"
#include "OrvelCore/Transcription/SpokenLanguage.hpp"
#include "OrvelUI/Account/AccountPopoverView.hpp"
#include "OrvelUI/Ask/AskView.hpp"
#include "OrvelUI/Meetings/AgendaPanel.hpp"
#include "OrvelUI/Meetings/CompactAgenda.hpp"
#include "OrvelUI/Recordings/AskBarView.hpp"
#include "OrvelUI/Recordings/NoTeamView.hpp"
#include "OrvelUI/Recordings/TaskListView.hpp"
#include "OrvelUI/MenuBar/QtIndicatorSurfaces.hpp"
#include "OrvelUI/Onboarding/OnboardingView.hpp"
#include "OrvelUI/Design/WindowCapture.hpp"
#include "OrvelUI/Recordings/RecordingsWindowView.hpp"
#include "OrvelUI/Settings/SettingsWindowView.hpp"
#include "OrvelUI/Team/TeamWindows.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "Platform/Linux/FFmpegMediaWriter.hpp"
#include "Platform/Linux/QtMainQueue.hpp"
#include "Platform/Linux/X11ScreenSource.hpp"

namespace tovrin {
namespace {

namespace fs = std::filesystem;

// The loop's wall clock: TOVRIN_DESIGN_NOW (an ISO-8601 moment) holds it still, so that the
// pictures come out the same from run to run.
class DesignClock final : public Clock {
public:
    explicit DesignClock(std::optional<Date> fixed) : m_fixed(fixed) {}
    WallTime now() const override { return m_fixed ? *m_fixed : std::chrono::system_clock::now(); }
    Uptime uptime() const override { return std::chrono::steady_clock::now().time_since_epoch(); }

private:
    std::optional<Date> m_fixed;
};

// A one-second 1440 × 900 screen video for every sample recording.
std::optional<fs::path> writeSampleVideo(const fs::path& workspace) {
    const fs::path file = workspace / "sample-video.mp4";
    try {
        FFmpegMediaWriterFactory factory;
        MediaWriterSettings settings;
        settings.file = file;
        settings.video = VideoTrackSettings{.width = SampleData::sampleVideoWidth,
                                            .height = SampleData::sampleVideoHeight,
                                            .framesPerSecond = 30};
        auto writer = factory.create(settings);
        QImage picture(SampleData::sampleVideoWidth, SampleData::sampleVideoHeight, QImage::Format_ARGB32);
        for (int frame = 0; frame < 30; ++frame) {
            picture.fill(QColor(236, 240, 246));
            QPainter painter(&picture);
            painter.fillRect(QRect(96, 120, 1248, 660), QColor(255, 255, 255));
            painter.fillRect(QRect(96 + frame * 30, 120, 220, 48), QColor(92, 124, 250));
            painter.end();
            writer->writeVideo({picture.constBits(), picture.width(), picture.height(),
                                static_cast<int>(picture.bytesPerLine())},
                               frame / 30.0);
        }
        writer->finish();
        return file;
    } catch (const std::exception& error) {
        Log::warning(std::string("design: the sample video was not made: ") + error.what());
        return std::nullopt;
    }
}

// The offscreen platform says, at every fade step and raise, that it cannot do them; the
// pictures do not need them, so those lines are dropped and every other message passes.
QtMessageHandler formerHandler = nullptr;
void quietOffscreenMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("This plugin does not support"))) return;
    if (formerHandler) formerHandler(type, context, message);
}

std::optional<Date> fixedNow() {
    const char* text = std::getenv("TOVRIN_DESIGN_NOW");
    if (!text || !*text) return std::nullopt;
    if (auto date = parseISO8601(text)) return date;
    Log::warning("design: TOVRIN_DESIGN_NOW is not an ISO-8601 moment and is ignored");
    return std::nullopt;
}

// Everything the scenes share, made once before the first pass.
struct DesignRun {
    DesignRun(const DesignOptions& options, fs::path out, fs::path workspace, std::optional<Date> now)
        : options(options)
        , out(std::move(out))
        , workspace(std::move(workspace))
        , clock(now)
        , timers(queue)
        , store(this->workspace / "settings.json")
        , library{this->workspace / "recordings"} {}

    const DesignOptions& options;
    fs::path out;
    fs::path workspace;
    QtMainQueue queue;
    DesignClock clock;
    SceneTimers timers;
    CaptureLog log;
    UserDefaults defaults; // in memory
    MemoryKeychain keychain;
    OpenAppAccess access;
    SettingsStore store;
    RecordingLibrary library;
    std::unique_ptr<AccountStore> account = AccountStore::preview(AccountStore::Preview::connected);
    std::unique_ptr<ThemeEnvironment> theme;
    std::unique_ptr<TeamSyncModel> team;
    std::unique_ptr<RecordingLive> live;
    std::unique_ptr<RecordingsWindow> recordings;
    SampleLibraryResult samples;
    std::optional<std::string> copiedID;
    std::optional<std::string> voiceNoteID; // the sample voice note of the dictation pictures
    std::unique_ptr<CaptureTarget> target;
    std::set<std::string> told; // what was said to be not available yet, once a run

    QWidget* recordingsWidget() {
        auto* surface = recordings ? dynamic_cast<QtRecordingsWindow*>(recordings->surface()) : nullptr;
        return surface ? &surface->view() : nullptr;
    }

    void unavailable(std::string_view what) {
        if (!told.insert(std::string(what)).second) return;
        Log::warning("design: " + std::string(what) + " pictures are not available yet");
    }
};

SceneTask settingsScenes(DesignRun& run) {
    // Four tabs of the settings window, in a window of its own that opens without the gate.
    SettingsNavigation* navigation = nullptr;
    SettingsWindowWidget* settingsWidget = nullptr;
    auto settings = std::make_unique<SettingsWindow>(
        [&run, &settingsWidget](SettingsNavigation& shown) -> std::unique_ptr<SettingsWindowSurface> {
            LoginItemControl login = LoginItemControl::system();
            login.setEnabled = [](bool) {}; // the login entry is only read
            auto widget = std::make_unique<SettingsWindowWidget>(
                SettingsViewServices{.store = run.store,
                                     .account = *run.account,
                                     .keychain = &run.keychain,
                                     .loginItem = login,
                                     .trialGrab = [](const KeyCombo&) { return true; }},
                shown);
            settingsWidget = widget.get();
            return widget;
        },
        nullptr, true);
    navigation = &settings->navigation();
    settings->show();
    if (settingsWidget) {
        settingsWidget->move(120, 120);
        const std::pair<SettingsTab, const char*> tabs[] = {{SettingsTab::general, "settings-general"},
                                                            {SettingsTab::dictation, "settings-dictation"},
                                                            {SettingsTab::recording, "settings-recording"},
                                                            {SettingsTab::integrations, "settings-integrations"}};
        for (const auto& [tab, name] : tabs) {
            navigation->setTab(tab);
            co_await captureWindow(name, settingsWidget, *run.target, 1.4);
        }
        settingsWidget->close();
    }

    // The account popover for a hosted workspace, then for the sample bucket.
    TeamSettings hosted = run.store.current().team;
    hosted.workspaceID = "w1";
    hosted.workspaceName = "Kelvane";
    hosted.hostedMemberName = std::string(sampleMemberName);
    hosted.role = "owner";
    hosted.plans = true;
    const std::pair<const char*, TeamSettings> accounts[] = {{"account-hosted", hosted},
                                                             {"account-bucket", run.store.current().team}};
    for (const auto& [name, team] : accounts) {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Account"));
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* popover = new AccountPopoverView(run.recordings->model, AccountMenu(team, std::string(sampleMemberName)),
                                               [] {}, window.get());
        layout->addWidget(popover);
        window->resize(280, 300);
        window->adjustSize();
        window->move(80, 80);
        co_await captureWindow(name, window.get(), *run.target, 0.6);
        window->close();
    }

    // The home place with the plans entry of the account on.
    Settings withPlans = run.store.current();
    withPlans.team.plans = true;
    run.store.save(withPlans);
    run.recordings->model.show(RecordingsPlace::home);
    co_await captureWindow("home-plans", run.recordingsWidget(), *run.target, 1.2);
    Settings withoutPlans = run.store.current();
    withoutPlans.team.plans = false;
    run.store.save(withoutPlans);

    // The storage window shows placeholder keys, never the keyring's.
    TeamStorageWindow storage({.store = run.store,
                               .keychain = nullptr,
                               .previewKeys = TeamKeychain::Keys{"AKIA7KELVANE2DEMO4", "sample-secret1"},
                               .check = {},
                               .requestAccess = {},
                               .accountFullName = [] { return std::optional<std::string>(sampleMemberName); }});
    storage.show();
    if (QWidget* window = storage.window()) {
        co_await captureWindow("team-storage", window, *run.target, 1.2);
        window->close();
    }
}

// A window of its own for one picture: the view at the top left of the screen, the window
// sized to what the view needs (at least `width` × `height`).
std::unique_ptr<QWidget> pictureWindow(QWidget* content, int width, int height) {
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    window->resize(width, height);
    window->move(0, 0);
    return window;
}

// The settings window on one tab, with `account` as its account; none when it was not made.
struct SettingsPicture {
    std::unique_ptr<SettingsWindow> controller;
    SettingsWindowWidget* widget = nullptr;
};

SettingsPicture settingsWindow(DesignRun& run, AccountStore& account) {
    SettingsPicture picture;
    picture.controller = std::make_unique<SettingsWindow>(
        [&run, &account, &picture](SettingsNavigation& shown) -> std::unique_ptr<SettingsWindowSurface> {
            LoginItemControl login = LoginItemControl::system();
            login.setEnabled = [](bool) {}; // the login entry is only read
            auto widget = std::make_unique<SettingsWindowWidget>(
                SettingsViewServices{.store = run.store,
                                     .account = account,
                                     .keychain = &run.keychain,
                                     .loginItem = login,
                                     .trialGrab = [](const KeyCombo&) { return true; }},
                shown);
            picture.widget = widget.get();
            return widget;
        },
        nullptr, true);
    return picture;
}

// The first-run view in a window of `width` × `height`.
struct WelcomePicture {
    std::unique_ptr<AccountStore> account;
    std::unique_ptr<OnboardingModel> model;
    std::unique_ptr<QWidget> window;
};

WelcomePicture welcomeWindow(DesignRun& run, AccountStore::Preview state, OnboardingStep step, int offset,
                             int height, std::optional<Settings> settings = std::nullopt) {
    WelcomePicture picture;
    picture.account = AccountStore::preview(state);
    // Sample permissions: the pictures never ask the desktop for its own.
    picture.model = std::make_unique<OnboardingModel>(settings.value_or(run.store.current()), SpokenLanguage::preferredCodes(),
                                                      OnboardingPermissions{true, true, true});
    picture.model->setStep(step);
    const LoginItemControl login = LoginItemControl::system();
    const bool opensAtLogin = login.isAvailable && login.isAvailable() && login.isEnabled && login.isEnabled();
    auto* view = new OnboardingView(*picture.model, run.store, *picture.account, [] { return false; },
                                    {.showsLanguages = false,
                                     .opensAtLogin = opensAtLogin,
                                     .initialStep = step,
                                     .preview = true,
                                     .previewScrollOffset = offset});
    view->setFixedSize(420, height);
    picture.window = pictureWindow(view, 420, height);
    picture.window->setFixedSize(420, height);
    return picture;
}

SceneTask accountGroup(DesignRun& run) {
    using Preview = AccountStore::Preview;
    constexpr double wait = 0.4;

    // The first-run window as a returning user sees it.
    const bool completed = run.store.current().onboarding.completed;
    Settings returning = run.store.current();
    returning.onboarding.completed = true;
    run.store.save(returning);
    {
        auto picture = welcomeWindow(run, Preview::disconnected, OnboardingStep::account, 0, 508);
        co_await captureWindow("welcome-returning-account", picture.window.get(), *run.target, wait);
        picture.window->close();
    }
    Settings restored = run.store.current();
    restored.onboarding.completed = completed;
    run.store.save(restored);

    // The account popover with no team storage, then with the sample bucket.
    const auto sampleAccount = AccountStore::preview(Preview::connected);
    const std::string accountName = sampleAccount->user() ? sampleAccount->user()->name : std::string();
    const std::pair<const char*, TeamSettings> menus[] = {{"account-menu-local", TeamSettings{}},
                                                          {"account-menu-bucket", run.store.current().team}};
    for (const auto& [name, team] : menus) {
        auto* popover = new AccountPopoverView(run.recordings->model, AccountMenu(team, accountName), [] {}, nullptr);
        auto window = pictureWindow(popover, 280, 200);
        window->adjustSize();
        co_await captureWindow(name, window.get(), *run.target, wait);
        window->close();
    }

    // The Account tab in every account state.
    for (const Preview state : AccountStore::allPreviews) {
        auto account = AccountStore::preview(state);
        auto picture = settingsWindow(run, *account);
        picture.controller->navigation().setTab(SettingsTab::account);
        picture.controller->show();
        if (!picture.widget) continue;
        co_await captureWindow("settings-account-" + std::string(AccountStore::rawValue(state)), picture.widget,
                               *run.target, wait);
        picture.widget->close();
    }

    // The first-run account step in every state, then the setup step scrolled to its top and further.
    for (const Preview state : AccountStore::allPreviews) {
        auto picture = welcomeWindow(run, state, OnboardingStep::account, 0, 900);
        co_await captureWindow("welcome-account-" + std::string(AccountStore::rawValue(state)), picture.window.get(),
                               *run.target, wait);
        picture.window->close();
    }
    for (const Preview state : {Preview::disconnected, Preview::connected}) {
        for (const auto& [position, offset] : {std::pair<const char*, int>{"top", 0}, {"bottom", 140}}) {
            auto picture = welcomeWindow(run, state, OnboardingStep::setup, offset, 688);
            co_await captureWindow("welcome-setup-" + std::string(AccountStore::rawValue(state)) + "-" + position,
                                   picture.window.get(), *run.target, wait);
            picture.window->close();
        }
    }
}

// Whether `window` is among the windows a recording could be made of, waiting at most 5 s
// for it to be listed; writes what it found as "meeting-filter-probe.json".
SceneTask probeMeetingFilter(DesignRun& run, QWidget* window) {
    bool listed = false;
    int waitedMS = 0;
    // Offscreen nothing is ever listed: there is no desktop to list it.
    if (window && QGuiApplication::platformName() == QLatin1String("xcb")) {
        std::unique_ptr<X11ScreenSource> source;
        try {
            source = std::make_unique<X11ScreenSource>();
        } catch (const std::exception&) {
        }
        const auto id = static_cast<std::uint64_t>(window->winId());
        while (source && !listed && waitedMS < 5000) {
            for (const auto& info : source->shareableContent(WindowScope::onScreenOnly).windows)
                if (static_cast<std::uint64_t>(info.id) == id) listed = true;
            if (listed) break;
            co_await run.timers.sleep(0.1);
            waitedMS += 100;
        }
    }
    writeDesignReport(run.out, "meeting-filter-probe.json",
                      Json{{"listed", listed}, {"waitedMS", waitedMS}, {"window", "recordings"}});
}

// One feed of the pill's meters, then a pause longer than the meters' interval, so that every
// feed adds one bar to each level list.
SceneTask feedWidgetLevels(DesignRun& run, RecordingIndicator& indicator, float microphone, float system) {
    run.queue.post([&indicator, microphone] { indicator.microphoneLevel(microphone); });
    run.queue.post([&indicator, system] { indicator.systemLevel(system); });
    co_await run.timers.sleep(0.065);
}

QWidget* panelWidget(RecordingIndicator& indicator) { return dynamic_cast<QWidget*>(indicator.panel()); }

SceneTask capturePanel(DesignRun& run, RecordingIndicator& indicator, std::string name, double wait) {
    // Without a panel the picture is left out, log line and all.
    if (QWidget* panel = panelWidget(indicator)) co_await captureWindow(std::move(name), panel, *run.target, wait);
}

SceneTask meetingWidgetsGroup(DesignRun& run) {
    if (run.target->variant == "light") co_await probeMeetingFilter(run, run.recordingsWidget());

    QtIndicatorSurfaces surfaces;
    RecordingIndicator indicator(RecordingIndicator::Placement::recording, true,
                                 {.mainQueue = run.queue, .clock = run.clock, .defaults = run.defaults,
                                  .surfaces = surfaces.surfaces()});
    indicator.previewReducedMotion = true;
    indicator.applyPreviewMotion();
    indicator.showRecording("Microsoft Teams", true, true, false);
    indicator.update(AudioHealth::ok, 754);
    for (int n = 0; n < 30; ++n) {
        const float step = static_cast<float>(n);
        co_await feedWidgetLevels(run, indicator, std::fabs(std::sin(step / 3.0f)) * 0.15f + 0.04f,
                                  std::fabs(std::cos(step / 4.0f)) * 0.1f + 0.03f);
    }
    co_await capturePanel(run, indicator, "widget-recording", 0.25);
    indicator.previewReducedMotion = false;
    indicator.applyPreviewMotion();
    co_await capturePanel(run, indicator, "widget-waveform-normal-paired", 0);
    indicator.previewReducedMotion = true;
    indicator.applyPreviewMotion();
    co_await capturePanel(run, indicator, "widget-waveform-reduced-paired", 0);
    indicator.update(AudioHealth::silent, 95);
    co_await capturePanel(run, indicator, "widget-recording-warning", 0.35);

    struct LevelState {
        const char* name;
        bool microphone;
        bool systemAudio;
        float level;
        double elapsed;
    };
    const LevelState states[] = {{"high", true, true, 1.0f, 3599},
                                 {"silent", true, true, 0.0f, 0},
                                 {"mic-only", true, false, 0.6f, 3600},
                                 {"system-only", false, true, 0.6f, 754}};
    for (const auto& state : states) {
        indicator.showRecording("Microsoft Teams · Revisión de planificación del equipo", state.microphone,
                                state.systemAudio, false);
        indicator.update(state.level == 0 ? AudioHealth::silent : AudioHealth::ok, state.elapsed);
        for (int count = 0; count < 23; ++count) co_await feedWidgetLevels(run, indicator, state.level, state.level);
        co_await capturePanel(run, indicator, std::string("widget-waveform-") + state.name, 0.1);
    }
    // The waveform's motion frame by frame, with when each frame's picture was done.
    indicator.showRecording("Microsoft Teams", true, true, false);
    indicator.update(AudioHealth::ok, 754);
    Json frames = Json::array();
    const double start = secondsOf(run.clock.uptime());
    for (int n = 0; n < 22; ++n) {
        const float step = static_cast<float>(n);
        co_await feedWidgetLevels(run, indicator, std::fabs(std::sin(step / 3.0f)) * 0.8f + 0.1f,
                                  std::fabs(std::cos(step / 4.0f)) * 0.7f + 0.1f);
        if (!panelWidget(indicator)) continue;
        char name[32];
        std::snprintf(name, sizeof name, "widget-waveform-frame-%02d", n);
        co_await capturePanel(run, indicator, name, 0);
        frames.push_back(Json{{"frame", n}, {"elapsed", secondsOf(run.clock.uptime()) - start}});
    }
    writeDesignReport(run.out, "waveform-motion-" + run.target->variant + ".json",
                      Json{{"sampleInterval", 0.06}, {"frames", frames}});
    // The meeting states: opening a meeting, the offer of a call, then six reminders.
    indicator.showMeetingLaunch(localized("Opening meeting…"));
    co_await capturePanel(run, indicator, "widget-opening-meeting", 0.25);
    indicator.showOffer("Teams");
    co_await capturePanel(run, indicator, "widget-call-offer", 0.25);
    const Date now = run.clock.now();
    AgendaMeeting base;
    base.id = "widget-sample";
    base.title = "Revisión de producto";
    base.start = now + std::chrono::seconds(45);
    base.end = now + std::chrono::seconds(1845);
    base.calendar = "Kelvane";
    base.joinURL = "https://teams.microsoft.com/l/meetup-join/preview";
    std::vector<std::pair<std::string, AgendaMeeting>> reminders{{"meeting", base}};
    reminders.emplace_back("meeting-long", base);
    reminders.back().second.title = "Revisión de la visibilidad online de los filtros de formación y planificación de "
                                    "las próximas entregas";
    reminders.emplace_back("meeting-no-link", base);
    reminders.back().second.joinURL.reset();
    reminders.emplace_back("meeting-empty-title", base);
    reminders.back().second.title.clear();
    reminders.emplace_back("meeting-now", base);
    reminders.back().second.start = run.clock.now() - std::chrono::seconds(5);
    reminders.emplace_back("meeting-started", base);
    reminders.back().second.start = run.clock.now() - std::chrono::seconds(125);
    for (const auto& [name, meeting] : reminders) {
        indicator.showMeetingReminder(meeting);
        co_await capturePanel(run, indicator, "widget-" + name, 0.25);
    }
    run.unavailable("meeting widget fade and motion");
    if (QWidget* panel = panelWidget(indicator)) panel->hide();
}

// A live transcription that hears nothing: the sample meeting's turns are set directly.
class QuietLiveSession final : public LiveMeeting::Session {
public:
    std::vector<RecordingTranscript::Segment> segments() const override { return {}; }
    double committedEnd() const override { return 0; }
    const AudioTimeline& timeline() const override { return m_timeline; }
    void setEager(bool) override {}

private:
    AudioTimeline m_timeline;
};

// The recording pill as a dictating user sees it beside the dictation pill, then the
// recordings window's home, two settings pages and the first-run setup with the fn key.
SceneTask recordingPillScenes(DesignRun& run) {
    QtIndicatorSurfaces surfaces;
    RecordingIndicator indicator(RecordingIndicator::Placement::recording, false,
                                 {.mainQueue = run.queue, .clock = run.clock, .defaults = run.defaults,
                                  .surfaces = surfaces.surfaces()});
    indicator.showRecording("Firefox", true, true, false);
    indicator.update(AudioHealth::ok, 754);
    for (int n = 0; n < 40; ++n) {
        const float step = static_cast<float>(n);
        const float microphone = n == 0 ? 0.02f : std::fabs(std::sin(step / 3.0f)) * 0.2f + 0.02f;
        const float system = n == 0 ? 0.12f : std::fabs(std::cos(step / 4.0f)) * 0.1f + 0.02f;
        co_await feedWidgetLevels(run, indicator, microphone, system);
    }
    co_await capturePanel(run, indicator, "pill-recording", 0.8);
    co_await capturePanel(run, indicator, "pill-recording-dim", 0.9);

    // The live transcript beside the pill: a sample meeting in Spanish with a pending speaker.
    using Who = LiveSpeakers::Who;
    auto meeting = std::make_shared<LiveMeeting>(LiveMeeting::Services{run.queue, run.clock}, "design-sample",
                                                 std::make_shared<QuietLiveSession>(), nullptr,
                                                 std::vector<std::string>{});
    const std::string colleagueA = "Lucía Ferrer";
    const std::string colleagueB = "Tomás Ibarra";
    meeting->showSample(
        sampleTurns({{Who::other(colleagueA), "Vale, entonces el portal de clientes lo dejamos para la semana que viene."},
                     {Who::me(), "Sí, yo acabo hoy la subida de propuestas y os la paso para que la probéis."},
                     {Who::other(colleagueB), "Perfecto. Yo sigo con el admin, me falta la parte de permisos."},
                     {Who::other(colleagueA), "¿Lo tendrías para el jueves? Así lo enseñamos en la demo."},
                     {Who::me(), "Para el jueves seguro."}}),
        Who::other(colleagueB), 2);
    indicator.setLiveMeeting(meeting);
    indicator.showTranscript();
    if (auto* transcript = dynamic_cast<QWidget*>(indicator.transcriptPanel()))
        co_await captureWindow("pill-transcript", transcript, *run.target, 1.0);
    indicator.setLiveMeeting(nullptr);

    indicator.showRecording("Built-in Microphone", true, false, true);
    indicator.update(AudioHealth::ok, 42);
    for (int n = 0; n < 30; ++n) {
        const float level = n == 0 ? 0.05f : std::fabs(std::sin(static_cast<float>(n) / 2.0f)) * 0.25f + 0.05f;
        run.queue.post([&indicator, level] { indicator.microphoneLevel(level); });
        co_await run.timers.sleep(0.065);
    }
    co_await capturePanel(run, indicator, "pill-voice-note", 0.6);
    indicator.showRecording("Firefox", true, false, false);
    indicator.update(AudioHealth::silent, 95);
    co_await capturePanel(run, indicator, "pill-recording-silent", 0.6);
    indicator.hide();
    indicator.showOffer("Teams");
    co_await capturePanel(run, indicator, "pill-call-offer", 0.6);
    indicator.hide();

    run.recordings->model.show(RecordingsPlace::home);
    co_await captureWindow("dictation-home", run.recordingsWidget(), *run.target, 1.6);
    run.unavailable("dictations list and voice note");

    auto account = AccountStore::preview(AccountStore::Preview::connected);
    auto settings = settingsWindow(run, *account);
    settings.controller->show();
    if (settings.widget) {
        settings.widget->move(120, 120);
        for (const auto& [tab, name] : {std::pair<SettingsTab, const char*>{SettingsTab::dictation, "settings-dictation"},
                                        {SettingsTab::general, "settings-general"}}) {
            settings.controller->navigation().setTab(tab);
            co_await captureWindow(name, settings.widget, *run.target, 1.4);
        }
        settings.widget->close();
    }

    // The first-run view shows the key the store holds, so the fn key is saved in the sample
    // settings for this one picture and the former key put back after it.
    const Settings before = run.store.current();
    Settings firstRun = before;
    firstRun.hotkey.key = HotkeyKey::fn;
    firstRun.hotkey.chord.reset();
    firstRun.hotkey.combo.reset();
    run.store.save(firstRun);
    {
        auto welcome = welcomeWindow(run, AccountStore::Preview::disconnected, OnboardingStep::setup, 0, 900, firstRun);
        co_await captureWindow("welcome", welcome.window.get(), *run.target, 1.0);
        welcome.window->close();
    }
    Settings after = run.store.current();
    after.hotkey = before.hotkey;
    run.store.save(after);
}

// A finished dictation of the samples: three seconds, forty characters.
DictationResult sampleDictation(DeliveryOutcome outcome, std::optional<std::string> noteID, std::string app) {
    DictationResult result;
    result.captureDuration = 3.0;
    result.transcriptionTime = 0.4;
    result.charCount = 40;
    result.transcriber = TranscriberTimings{};
    result.outcome = outcome;
    result.noteID = std::move(noteID);
    result.app = std::move(app);
    return result;
}

SceneTask dictationGroup(DesignRun& run) {
    QtIndicatorSurfaces surfaces;
    RecordingIndicator indicator(RecordingIndicator::Placement::dictation, false,
                                 {.mainQueue = run.queue, .clock = run.clock, .defaults = run.defaults,
                                  .surfaces = surfaces.surfaces()});
    indicator.dictationStarted();
    indicator.setTarget("Slack", false, 0);
    for (int n = 0; n < 40; ++n) {
        const float level = n == 0 ? 0.02f : std::fabs(std::sin(static_cast<float>(n) / 3.0f)) * 0.2f + 0.02f;
        run.queue.post([&indicator, level] { indicator.microphoneLevel(level); });
        co_await run.timers.sleep(0.065);
    }
    co_await capturePanel(run, indicator, "pill-dictating", 0.8);
    indicator.setTarget("File Manager", true, 0);
    co_await capturePanel(run, indicator, "pill-dictating-note", 0.6);
    indicator.setTarget("Notes", false, 0);
    indicator.setHotkey(DictationTrigger(HotkeyKey::fn).displayName());
    indicator.dictationLocked();
    co_await capturePanel(run, indicator, "pill-hands-free", 0.6);
    indicator.setTarget("Slack", false, 0);
    indicator.dictationTranscribing();
    co_await capturePanel(run, indicator, "pill-transcribing", 0.6);

    const std::optional<std::string> note = run.voiceNoteID;
    const std::pair<const char*, DictationResult> finished[] = {
        {"pill-pasted", sampleDictation(DeliveryOutcome::pasted(), std::nullopt, "Slack")},
        {"pill-saved", sampleDictation(DeliveryOutcome::savedAsNote(), note, "File Manager")},
        {"pill-saved-asleep", sampleDictation(DeliveryOutcome::saved(SaveReason::asleep), note, "Mail")},
        {"pill-saved-secure", sampleDictation(DeliveryOutcome::saved(SaveReason::secureField), note, "Mail")}};
    for (const auto& [name, result] : finished) {
        indicator.dictationFinished(result);
        co_await capturePanel(run, indicator, name, 0.6);
    }
    indicator.showError(DeliveryError(DeliveryError::Case::focusChanged).what(), std::nullopt, 4);
    co_await capturePanel(run, indicator, "pill-copied", 0.6);
    indicator.hide();
    co_await recordingPillScenes(run);
}

SceneTask homeGroup(DesignRun& run, bool withRecording) {
    if (withRecording && run.copiedID) {
        run.recordings->show(*run.copiedID, std::nullopt, false);
        QWidget* window = run.recordingsWidget();
        co_await captureWindow("meeting", window, *run.target, 2.4);
        // As tall as the screen, when there is a real one, then as narrow as the layout allows.
        if (window && window->screen() && QGuiApplication::platformName() == QLatin1String("xcb")) {
            const QRect visible = window->screen()->availableGeometry();
            window->setGeometry(80, visible.top(), RecordingsWindow::width, visible.height());
            co_await captureWindow("meeting-tall", window, *run.target, 1.2);
        }
        if (window) window->setGeometry(80, 80, 859, RecordingsWindow::height);
        co_await captureWindow("meeting-narrow", window, *run.target, 1.2);
        if (window) window->setGeometry(80, 80, RecordingsWindow::width, RecordingsWindow::height);
    }
    run.recordings->model.show(RecordingsPlace::home);
    co_await captureWindow("home", run.recordingsWidget(), *run.target, 1.6);
    co_await settingsScenes(run);
}

// The home's agenda at four window sizes, expanded and showing more, then without meetings in
// each of its three states; then the Calendars page of the settings window in each sample
// connection state.
SceneTask agendaPanelGroup(DesignRun& run) {
    constexpr double wait = 1.2;
    RecordingsModel& model = run.recordings->model;
    QWidget* window = run.recordingsWidget();
    const auto pose = [&model](bool expanded, int count) {
        model.previewAgendaExpanded = expanded;
        model.previewAgendaCount = count;
        model.changed();
    };
    co_await captureWindow("agenda-wide", window, *run.target, wait);
    if (window) window->setGeometry(40, 40, 1380, 480);
    co_await captureWindow("agenda-footer", window, *run.target, wait);
    if (window) window->setGeometry(80, 80, 900, 760);
    co_await captureWindow("agenda-narrow", window, *run.target, wait);
    pose(true, 2);
    co_await captureWindow("agenda-narrow-expanded", window, *run.target, wait);
    pose(true, 3);
    co_await captureWindow("agenda-narrow-three", window, *run.target, wait);
    pose(true, 2);
    if (window) window->setGeometry(80, 80, 820, 760);
    co_await captureWindow("agenda-minimum-expanded", window, *run.target, wait);
    pose(false, 2);
    if (window) window->setGeometry(40, 40, 1380, 850);
    const std::tuple<const char*, bool, bool> empties[] = {
        {"agenda-disconnected", false, false}, {"agenda-denied", false, true}, {"agenda-empty", true, false}};
    for (const auto& [name, connected, denied] : empties) {
        model.agenda.preview({}, connected, denied);
        co_await captureWindow(name, window, *run.target, wait);
    }

    // The settings window keeps an account of its own, released with it.
    auto account = AccountStore::preview(AccountStore::Preview::disconnected);
    auto settings = settingsWindow(run, *account);
    settings.controller->navigation().setPreviewLinear(true);
    settings.controller->navigation().setTab(SettingsTab::calendars);
    settings.controller->show();
    if (!settings.widget) co_return;
    co_await captureWindow("calendar-settings", settings.widget, *run.target, wait);
    const std::pair<CalendarPanePreview, const char*> states[] = {
        {CalendarPanePreview::disconnected, "disconnected"},
        {CalendarPanePreview::connecting, "connecting"},
        {CalendarPanePreview::expired, "expired"},
        {CalendarPanePreview::macDenied, "mac-denied"},
        {CalendarPanePreview::appleConnected, "apple-connected"},
        {CalendarPanePreview::appleConnecting, "apple-connecting"}};
    for (const auto& [preview, suffix] : states) {
        settings.controller->navigation().setCalendarPreview(preview);
        co_await captureWindow(std::string("calendar-settings-") + suffix, settings.widget, *run.target, wait);
    }
    settings.widget->hide();
}

// The agenda over four days: the day flaps held at three moments of their entrance, with
// reduced motion and in the compact agenda; then the entrance played for real, with how often
// it started and whether it ended when it should.
SceneTask allDaysGroup(DesignRun& run) {
    RecordingsModel& model = run.recordings->model;
    CalendarFlapEntrance& flap = model.calendarFlap;
    QWidget* window = run.recordingsWidget();
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    std::vector<AgendaMeeting> meetings = allDaysMeetings(*zone);
    model.agenda.preview(meetings, true, false);
    if (window) window->setGeometry(40, 40, 1380, 1150);

    for (const auto& [label, seconds] : {std::pair<const char*, double>{"start", 0}, {"mid", 0.456}, {"final", 2.0}}) {
        flap.setPreviewElapsed(seconds);
        co_await captureWindow(std::string("all-days-") + label, window, *run.target, 0.25);
    }
    flap.setPreviewReducedMotion(true);
    flap.setPreviewElapsed(0.456);
    co_await captureWindow("all-days-reduced", window, *run.target, 0.2);
    flap.setPreviewReducedMotion(false);
    flap.setPreviewElapsed(2.0);
    if (window) window->setGeometry(80, 80, 820, 1100);
    co_await captureWindow("all-days-compact-collapsed", window, *run.target, 0.25);
    model.previewAgendaExpanded = true;
    model.previewAgendaCount = static_cast<int>(meetings.size());
    model.changed();
    co_await captureWindow("all-days-compact-expanded", window, *run.target, 0.25);

    model.previewAgendaExpanded = false;
    model.changed();
    if (window) window->setGeometry(40, 40, 1380, 1150);
    flap.setPreviewElapsed(std::nullopt);

    AllDaysMeasurements measured;
    int starts = 0;
    bool current = true; // the value the entrance holds when subscribed is not a start
    Connection counting = flap.subscribeStarted([&starts, &current](std::optional<Clock::WallTime> started) {
        if (std::exchange(current, false)) return;
        countStarts(started, starts);
    });
    if (window) {
        window->raise();
        window->activateWindow();
    }
    flap.arm(run.recordings->flapWindow());
    flap.play(false, true);
    co_await run.timers.sleep(0.15);
    for (int header = 0; header < 4; ++header) flap.play(false, true);
    co_await run.timers.sleep(0.25);
    measured.runningAfterFourHeaders = flap.started().has_value();
    measured.activeAtMid = QGuiApplication::applicationState() == Qt::ApplicationActive && window &&
                           QApplication::activeWindow() == window->window();
    co_await captureWindow("all-days-live-mid", window, *run.target, 0);
    co_await run.timers.sleep(0.65);
    co_await captureWindow("all-days-live-final", window, *run.target, 0);
    measured.settledAfterCycle = !flap.started().has_value();
    measured.initialStarts = starts;

    model.agenda.refresh(run.clock.now());
    for (int header = 0; header < 4; ++header) flap.play(false, std::nullopt);
    measured.refreshExtraStarts = starts - measured.initialStarts;
    flap.arm(run.recordings->flapWindow());
    co_await run.timers.sleep(0.12);
    meetings.front().title = "Updated review";
    model.agenda.preview(meetings, true, false);
    measured.dataChangeSettled = !flap.started().has_value();
    counting.reset();

    writeDesignReport(run.out, "all-days-" + run.target->variant + ".json", allDaysReport(measured));
}

// What every agenda group starts from: the home with three sample meetings, the window wide.
SceneTask agendaGroup(DesignRun& run, DesignGroup group) {
    run.recordings->model.show(RecordingsPlace::home);
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    const std::int64_t daysAgo = group == DesignGroup::agenda ? 0 : -1;
    const Date base = SampleData::sampleStart(*zone, run.clock.now(), daysAgo, 0, 0);
    run.recordings->model.agenda.preview(sampleAgendaMeetings(base), true, false);
    if (QWidget* window = run.recordingsWidget()) window->setGeometry(40, 40, 1380, 850);
    if (group == DesignGroup::agenda) co_await agendaPanelGroup(run);
    else if (group == DesignGroup::agendaDays) co_await allDaysGroup(run);
    else run.unavailable(designGroupName(group));
}

SceneTask pass(DesignRun& run, Appearance appearance, std::string label) {
    run.theme->appearance().setAppearanceOverride(appearance);
    run.target->variant = std::move(label);
    run.recordings->show(std::nullopt, std::nullopt, false);
    QWidget* window = run.recordingsWidget();
    if (!window) co_return;
    window->setGeometry(80, 80, RecordingsWindow::width, RecordingsWindow::height);

    // The long samples of the column and recording-view pictures are not written yet: those
    // options fall back to the default pictures, as they do whenever the samples are missing.
    const DesignGroup group = selectDesignGroup(
        run.options, {.longSamples = false, .copiedRecording = run.copiedID.has_value()});
    if ((group == DesignGroup::home || group == DesignGroup::copiedRecording) &&
        (run.options.column || run.options.recordingView))
        run.unavailable("column and recording view");
    switch (group) {
    case DesignGroup::home: co_await homeGroup(run, false); break;
    case DesignGroup::copiedRecording: co_await homeGroup(run, true); break;
    case DesignGroup::account: co_await accountGroup(run); break;
    case DesignGroup::meetingWidgets: co_await meetingWidgetsGroup(run); break;
    case DesignGroup::dictation: co_await dictationGroup(run); break;
    case DesignGroup::agendaDays:
    case DesignGroup::agendaMotion:
    case DesignGroup::agenda: co_await agendaGroup(run, group); break;
    case DesignGroup::column:
    case DesignGroup::recordingView: run.unavailable(designGroupName(group)); break;
    }
}

SceneTask designLoop(DesignRun& run) {
    co_await pass(run, Appearance::light, "light");
    co_await pass(run, Appearance::dark, "dark");
}

} // namespace

int DesignSnapshot::run(const DesignOptions& options, std::ostream& errors) {
    if (auto probe = requestedProbe(options)) {
        errors << "design: " << *probe << " is not available\n";
        return 1;
    }
    // Nothing the pictures do may reach a service.
    Endpoints::setOffline(true);

    const fs::path out = fs::absolute(options.out);
    std::error_code error;
    fs::create_directories(out, error);
    if (!fs::is_directory(out)) {
        errors << "warning: design: the output folder cannot be made: " << out.string() << "\n";
        return 1;
    }

    static int argc = 1;
    static char name[] = "tovrin";
    static char* argv[] = {name, nullptr};
    formerHandler = qInstallMessageHandler(quietOffscreenMessages);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    std::unique_ptr<ScratchFolder> scratch;
    try {
        scratch = std::make_unique<ScratchFolder>(
            ScratchFolder::parentFolder(Paths::processEnvironment, fs::temp_directory_path()), "tovrin-design-");
    } catch (const std::exception& failure) {
        errors << "warning: design: the sample workspace cannot be made: " << failure.what() << "\n";
        return 1;
    }

    auto run = std::make_unique<DesignRun>(options, out, scratch->path(), fixedNow());
    run->theme = std::make_unique<ThemeEnvironment>(run->queue, run->clock);
    run->target = std::make_unique<CaptureTarget>(CaptureTarget{out, "light", run->log, run->timers});
    AccountStore* formerAccount = AccountStore::hasShared() ? &AccountStore::shared() : nullptr;
    AccountStore::setShared(run->account.get());

    Settings settings = run->store.current();
    sampleSettings(settings);
    run->store.save(settings);

    const auto video = writeSampleVideo(run->workspace);
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    run->samples = writeSampleLibrary(run->library, video, run->clock.now(), *zone);
    if (video) removeDesignItem(*video);
    if (options.recording) {
        const auto copied = copyRecordingIntoLibrary(*options.recording, run->library, options.notes);
        if (const auto* id = std::get_if<std::string>(&copied)) run->copiedID = *id;
    }

    run->team = std::make_unique<TeamSyncModel>(TeamSyncModel::Services{
        .queue = run->queue,
        .clock = run->clock,
        .settings = run->store,
        .library = run->library,
        .keychain = run->keychain,
        .makeBucket = [](const TeamSettings&, const TeamKeychain::Keys&) { return std::shared_ptr<TeamStorage>(); },
        .allowsAccess = {},
        .accountFullName = [] { return std::optional<std::string>(sampleMemberName); },
        .session = nullptr,
        .copyText = {}});
    run->team->setPreviewing(true);
    run->live = std::make_unique<RecordingLive>(run->clock);
    run->recordings = std::make_unique<RecordingsWindow>(RecordingsWindow::Services{.mainQueue = run->queue,
                                                                                    .clock = run->clock,
                                                                                    .access = run->access,
                                                                                    .team = *run->team,
                                                                                    .settings = run->store,
                                                                                    .library = run->library,
                                                                                    .live = *run->live});
    run->recordings->preview = true;
    run->recordings->model.defaults = &run->defaults;
    run->recordings->model.team = run->team.get();
    run->recordings->makeSurface = [&run](RecordingsWindow& owner) -> std::unique_ptr<RecordingsWindowSurface> {
        // The window's own pages and parts, as the program shows them; the detail page is left
        // to its placeholder.
        RecordingsModel& model = owner.model;
        MainQueue& queue = run->queue;
        RecordingsScreens screens;
        screens.taskList = [&model, &queue](QWidget* parent) { return new TaskListView(model, queue, parent); };
        screens.noTeam = [&model](QWidget* parent) { return new NoTeamView(model, parent); };
        screens.agendaPanel = [&model](QWidget* parent) { return new AgendaPanel(model.agenda, model, parent); };
        screens.compactAgenda = [&model](QWidget* parent) { return new CompactAgenda(model.agenda, model, parent); };
        screens.ask = [&model](QWidget* parent) { return new AskView(model, parent); };
        screens.askBarDock = [&model, &queue](const AskBarDock& dock, QWidget* container) {
            return new AskBarDockView(dock, model, model.ask, queue, container);
        };
        return std::make_unique<QtRecordingsWindow>(owner, run->queue, std::move(screens), nullptr);
    };

    SceneTask loop = designLoop(*run);
    bool finished = false;
    loop.start([&finished] { finished = true; });
    while (!finished) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    int status = 0;
    try {
        loop.rethrowError();
    } catch (const std::exception& failure) {
        errors << "warning: design: the pictures stopped: " << failure.what() << "\n";
        status = 1;
    }
    if (!writeDesignFile(out, CaptureLog::fileName, run->log.text())) status = 1;
    if (run->target->written == 0) {
        errors << "warning: design: no picture was written\n";
        status = 1;
    }

    run->recordings.reset();
    AccountStore::setShared(formerAccount);
    run.reset();
    scratch->remove();
    qInstallMessageHandler(formerHandler);
    return status;
}

} // namespace tovrin
