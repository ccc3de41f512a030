#include "OrvelUI/Design/DesignSnapshot.hpp"

#include "OrvelUI/Design/DesignRun.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

namespace tovrin {
namespace {

using namespace design;

// A screen video of `seconds` (one second of 1440 × 900 when none is given). A long one holds
// a picture at every whole second, where the scenes seek to the tasks' moments, and one just
// before its end, at a fifth of the size (the player scales it; the sample is flat colour), so
// that it lasts its whole length without a frame for each thirtieth of a second.
std::optional<fs::path> writeSampleVideo(const fs::path& workspace, std::optional<double> seconds = std::nullopt) {
    const fs::path file =
        workspace / (seconds ? "sample-video-" + std::to_string(std::lround(*seconds)) + ".mp4" : "sample-video.mp4");
    const double length = seconds.value_or(1.0);
    const double step = seconds ? 1.0 : 1.0 / 30;
    const int scale = seconds ? 5 : 1;
    const int width = SampleData::sampleVideoWidth / scale, height = SampleData::sampleVideoHeight / scale;
    try {
        FFmpegMediaWriterFactory factory;
        MediaWriterSettings settings;
        settings.file = file;
        settings.video = VideoTrackSettings{.width = width, .height = height, .framesPerSecond = 30};
        auto writer = factory.create(settings);
        QImage picture(width, height, QImage::Format_ARGB32);
        const int frames = static_cast<int>(std::ceil(length / step));
        for (int frame = 0; frame < frames; ++frame) {
            picture.fill(QColor(236, 240, 246));
            QPainter painter(&picture);
            painter.scale(1.0 / scale, 1.0 / scale);
            painter.fillRect(QRect(96, 120, 1248, 660), QColor(255, 255, 255));
            painter.fillRect(QRect(96 + (frame % 30) * 30, 120, 220, 48), QColor(92, 124, 250));
            painter.end();
            const double last = length - 1.0 / 30;
            // The writer drops a picture while its encoder is behind, as a live capture must;
            // this one is written ahead of time, so it waits its turn instead.
            for (int attempt = 0; attempt < 5000; ++attempt) {
                if (writer->writeVideo({picture.constBits(), picture.width(), picture.height(),
                                        static_cast<int>(picture.bytesPerLine())},
                                       frame + 1 == frames ? last : std::min(frame * step, last)))
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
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
    co_await detailScenes(run);
    run.recordings->model.ask.clear();
    co_await settingsScenes(run);
}

SceneTask pass(DesignRun& run, Appearance appearance, std::string label) {
    run.theme->appearance().setAppearanceOverride(appearance);
    run.target->variant = std::move(label);
    run.recordings->show(std::nullopt, std::nullopt, false);
    QWidget* window = run.recordingsWidget();
    if (!window) co_return;
    window->setGeometry(80, 80, RecordingsWindow::width, RecordingsWindow::height);
    // Every pass starts from the first action of the send menu, whatever an earlier scene chose.
    run.recordings->model.handoff.setLast(HandoffAction{.kind = HandoffAction::Kind::copyEmail});

    const DesignGroup group = selectDesignGroup(
        run.options, {.longSamples = run.longSamples.has_value(), .copiedRecording = run.copiedID.has_value()});
    switch (group) {
    case DesignGroup::home: co_await homeGroup(run, false); break;
    case DesignGroup::copiedRecording: co_await homeGroup(run, true); break;
    case DesignGroup::account: co_await accountGroup(run); break;
    case DesignGroup::meetingWidgets: co_await meetingWidgetsGroup(run); break;
    case DesignGroup::dictation: co_await dictationGroup(run); break;
    case DesignGroup::agendaDays:
    case DesignGroup::agendaMotion:
    case DesignGroup::agenda: co_await agendaGroup(run, group); break;
    case DesignGroup::column: co_await columnGroup(run); break;
    case DesignGroup::recordingView: co_await recordingViewGroup(run); break;
    }
    publishPictures(*run.target);
}

SceneTask designLoop(DesignRun& run) {
    co_await evidenceCard(run);
    co_await pass(run, Appearance::light, "light");
    co_await pass(run, Appearance::dark, "dark");
}

} // namespace

int DesignSnapshot::run(const DesignOptions& options, std::ostream& errors) {
    Times times;
    return run(options, errors, times);
}

int DesignSnapshot::run(const DesignOptions& options, std::ostream& errors, Times& times) {
    const auto probe = requestedProbe(options);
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
    const bool calendarProbe = options.calendarAuth || (probe && *probe == "--calendar-distribution");
    if (calendarProbe) {
        // The self-check's verdict is the command's exit status.
        const int status = options.calendarAuth ? calendarAuthProbe(*options.calendarAuth, out, errors)
                                                : calendarDistributionProbe(out, errors);
        qInstallMessageHandler(formerHandler);
        return status;
    }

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
    // Each sample's own video lasts what its record says, made once for each length.
    std::map<long, std::optional<fs::path>> sampleVideos;
    const auto videoOfLength = [&](double seconds) -> std::optional<fs::path> {
        const long key = std::lround(seconds);
        if (!sampleVideos.contains(key)) sampleVideos[key] = writeSampleVideo(run->workspace, seconds);
        return sampleVideos[key];
    };
    const auto audio = options.column || options.recordingView
                           ? writeSampleAudio(run->workspace, "sample-audio.m4a",
                                              static_cast<int>(LongSampleData::audioDuration))
                           : std::nullopt;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    run->samples = writeSampleLibrary(run->library, videoOfLength, run->clock.now(), *zone);
    writeViewSamples(*run, videoOfLength, audio);
    if (video) removeDesignItem(*video);
    for (const auto& [length, made] : sampleVideos)
        if (made) removeDesignItem(*made);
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
    run->team->setPreviewShared(sampleTeamEntries(sharedSamples(run->library.all())));
    run->live = std::make_unique<RecordingLive>(run->clock);
    run->views = makeViewServices(*run);
    run->recordings = std::make_unique<RecordingsWindow>(RecordingsWindow::Services{.mainQueue = run->queue,
                                                                                    .clock = run->clock,
                                                                                    .access = run->access,
                                                                                    .team = *run->team,
                                                                                    .settings = run->store,
                                                                                    .library = run->library,
                                                                                    .live = *run->live,
                                                                                    .suggestionsFile = run->workspace / "ask-suggestions.json"});
    run->recordings->preview = true;
    run->recordings->model.defaults = &run->defaults;
    run->recordings->model.team = run->team.get();
    run->recordings->makeSurface = [&run](RecordingsWindow& owner) -> std::unique_ptr<RecordingsWindowSurface> {
        // The window's own pages and parts, as the program shows them.
        RecordingsModel& model = owner.model;
        MainQueue& queue = run->queue;
        RecordingsScreens screens;
        provideViewScreens(*run, model, screens);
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
    seedDesignDictations(*run);
    if (audio) removeDesignItem(*audio);

    run->target->timings = &times.pictures;
    SceneTask loop = !probe                                     ? designLoop(*run)
                     : *probe == "--trash-confirmation"         ? trashConfirmationProbe(*run)
                     : *probe == "--meeting-identity-images"    ? meetingIdentityProbe(*run)
                                                                : sourceLifetimeProbe(*run);
    bool finished = false;
    times.loopStarted = std::chrono::steady_clock::now();
    loop.start([&finished] { finished = true; });
    while (!finished) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    times.loopEnded = std::chrono::steady_clock::now();
    times.slept = run->timers.sceneTime();

    int status = 0;
    try {
        loop.rethrowError();
    } catch (const std::exception& failure) {
        errors << "warning: design: the pictures stopped: " << failure.what() << "\n";
        status = 1;
    }
    // What a pass that stopped had taken is kept all the same.
    publishPictures(*run->target);
    if (probe) {
        // The self-check's verdict is the command's exit status.
        if (finishPictureProbe(*run, errors) != 0) status = 1;
    } else {
        if (!writeDesignFile(out, CaptureLog::fileName, run->log.text())) status = 1;
        if (run->target->written == 0) {
            errors << "warning: design: no picture was written\n";
            status = 1;
        }
    }

    run->recordings.reset();
    AccountStore::setShared(formerAccount);
    run.reset();
    scratch->remove();
    qInstallMessageHandler(formerHandler);
    return status;
}

} // namespace tovrin
