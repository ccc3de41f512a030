#include "OrvelUI/Design/DesignRun.hpp"

#include <QScrollArea>
#include <QTextCursor>

#include <atomic>
#include <fstream>
#include <thread>

#include "OrvelCore/Design/LongSamples.hpp"
#include "OrvelCore/Design/SceneSamples.hpp"
#include "OrvelCore/Dictations/DictationAudioPlayer.hpp"
#include "OrvelCore/Evidence/EvidenceExporter.hpp"
#include "OrvelCore/Foundation/SerialQueue.hpp"
#include "OrvelCore/Recordings/PlayerController.hpp"
#include "OrvelCore/Theme/AudioPeaksStore.hpp"
#include "OrvelUI/Evidence/QtEvidenceRenderer.hpp"
#include "OrvelUI/Notes/NotesTextView.hpp"
#include "OrvelUI/Handoff/TaskPopover.hpp"
#include "OrvelUI/Recordings/DictationScreens.hpp"
#include "OrvelUI/Recordings/RecordingDetailView.hpp"
#include "Platform/Linux/FFmpegMediaReader.hpp"

namespace tovrin::design {
namespace {

// The pictures play nothing: no sound reaches the desktop while they are taken.
class SilentPlayers final : public AudioPlayers {
public:
    std::unique_ptr<AudioPlayer> open(const std::filesystem::path&) override { return nullptr; }
};

// Nothing a picture shows may open a browser, a folder or the clipboard of the desktop.
class InertWorkspace final : public Workspace {
public:
    bool openURL(const std::string&) override { return false; }
    void reveal(const std::filesystem::path&) override {}
    bool isInstalled(const std::string&) override { return false; }
    void copyText(const std::string&) override {}
    void copyFile(const std::filesystem::path&) override {}
};

class InertPasteboard final : public Pasteboard {
public:
    std::int64_t changeCount() const override { return 0; }
    std::optional<PasteboardSnapshot> snapshot() override { return std::nullopt; }
    void restore(const PasteboardSnapshot&) override {}
    void write(std::string_view, std::span<const PasteboardMarker>) override {}
};

} // namespace

// What the recordings window's detail and dictation pages read, play and copy with.
struct DesignViewServices {
    explicit DesignViewServices(MainQueue& queue) : peaks(queue, reader), dictationAudio(players, queue) {}

    FFmpegMediaReader reader;
    SilentPlayers players;
    SerialQueue posterQueue{"design posters"};
    AudioPeaksStore peaks;
    InertWorkspace workspace;
    InertPasteboard pasteboard;
    DictationAudioPlayer dictationAudio;
};

std::shared_ptr<DesignViewServices> makeViewServices(DesignRun& run) {
    return std::make_shared<DesignViewServices>(run.queue);
}

void provideViewScreens(DesignRun& run, RecordingsModel& model, RecordingsScreens& screens) {
    DesignViewServices& services = *run.views;
    MainQueue& queue = run.queue;
    screens.detail = [&run, &services, &model, &queue](const OpenRecording& opened, QWidget* parent) {
        return new RecordingDetailView(model, opened,
                                       RecordingDetailServices{.mainQueue = queue,
                                                               .renderQueue = services.posterQueue,
                                                               .reader = services.reader,
                                                               .players = services.players,
                                                               .pasteboard = &services.pasteboard,
                                                               .peaks = &services.peaks,
                                                               .workspace = &services.workspace,
                                                               .chooseExportTarget = {},
                                                               .ask = &model.ask,
                                                               .settings = &run.store,
                                                               .keychain = &run.keychain},
                                       parent);
    };
    provideDictationScreens(
        screens, model,
        DictationScreenServices{.mainQueue = queue,
                                .audio = services.dictationAudio,
                                .pasteboard = services.pasteboard,
                                .workspace = services.workspace,
                                .makePlayer =
                                    [&services, &queue](const std::filesystem::path& file) {
                                        auto player = std::make_unique<MediaPlayerController>(
                                            queue, services.posterQueue, services.reader, services.players);
                                        player->setUrl(file);
                                        return player;
                                    },
                                .peaks = &services.peaks});
}

std::optional<fs::path> writeSampleAudio(const fs::path& workspace, const std::string& name, int seconds) {
    const fs::path file = workspace / name;
    try {
        FFmpegMediaWriterFactory factory;
        MediaWriterSettings settings;
        settings.file = file;
        settings.container = MediaContainer::m4a;
        constexpr int rate = 16000;
        settings.audio.push_back(AudioTrackSettings{.format = {.sampleRate = rate, .channels = 1}, .bitRate = 24000});
        auto writer = factory.create(settings);
        // A voice-like tone whose loudness rises and falls like speech, so that the waveforms
        // have something to draw.
        std::vector<float> second(rate);
        for (int s = 0; s < seconds; ++s) {
            for (int i = 0; i < rate; ++i) {
                const double t = s + static_cast<double>(i) / rate;
                const double words = std::fabs(std::sin(t * 2.3)) * (0.55 + 0.45 * std::sin(t * 0.7));
                const double pause = std::fmod(t, 4.0) > 3.4 ? 0.08 : 1.0;
                second[i] = static_cast<float>(0.5 * words * pause * std::sin(2 * M_PI * 180 * t));
            }
            writer->writeAudio(0, second, s);
        }
        writer->finish();
        return file;
    } catch (const std::exception& error) {
        Log::warning(std::string("design: the sample audio was not made: ") + error.what());
        return std::nullopt;
    }
}

void writeViewSamples(DesignRun& run, const SampleVideoOfLength& videoOfLength, const std::optional<fs::path>& audio) {
    if (!run.options.column && !run.options.recordingView) return;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    const LongSampleMedia media{videoOfLength, audio};
    run.longSamples = writeLongSamples(run.library, media, run.clock.now(), *zone);
    if (!run.longSamples) {
        Log::warning("design: the long samples were not written; the default pictures are taken instead");
        return;
    }
    if (run.options.recordingView) writeRelatedSamples(run.library, media, run.clock.now(), *zone);
}

void seedDesignDictations(DesignRun& run) {
    if (!run.options.dictation) return;
    run.dictations = std::make_unique<DictationHistory>(run.workspace / "dictations.json",
                                                        run.workspace / "dictation-audio",
                                                        [] { return HistoryRetention::month; },
                                                        [&run] { return run.clock.now(); });
    const auto noteAudio = writeSampleAudio(run.workspace, "voice-note.m4a", 21);
    run.voiceNoteID = seedDictations(run.library, *run.dictations, run.clock.now(), noteAudio);
    if (noteAudio) removeDesignItem(*noteAudio);
    RecordingsModel& model = run.recordings->model;
    model.now = [&run] { return run.clock.now(); };
    model.dictationHistory = run.dictations.get();
    model.attachDictationHistory();
}

SceneTask evidenceCard(DesignRun& run) {
    if (!run.longSamples) co_return;
    std::optional<RecordingInfo> record;
    try {
        std::ifstream stream(run.library.file(run.longSamples->audioID, "recording.json"));
        const std::string text{std::istreambuf_iterator<char>(stream), {}};
        record = RecordingInfo::decode(text);
    } catch (const std::exception& error) {
        Log::warning(std::string("design: no evidence card: the audio sample's record cannot be read: ") + error.what());
        co_return;
    }

    DesignViewServices& services = *run.views;
    QtEvidenceRenderer renderer(services.reader);
    EvidenceTools tools{.renderer = renderer,
                        .mainQueue = run.queue,
                        .peaks = [&services](const fs::path& file, std::function<void(std::optional<AudioPeaks>)> answer) {
                            services.peaks.peaks(file, std::move(answer));
                        },
                        .scratchParent = run.workspace};
    const EvidenceExporter exporter(run.library, *record, tools);
    const auto item = evidenceCardItem(LongSampleData::audioNotes(), exporter.items());
    if (!item) {
        Log::warning("design: no evidence card: the audio sample's first task is not among its items");
        co_return;
    }
    // An audio card waits for the main queue to hand it the waveform, so it is drawn on a
    // thread of its own while the scene sleeps.
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto png = std::make_shared<std::string>();
    auto failure = std::make_shared<std::string>();
    std::thread drawing([&exporter, item = *item, done, png, failure] {
        try {
            *png = exporter.card(item.text, item.time);
        } catch (const std::exception& error) {
            *failure = error.what();
        }
        done->store(true);
    });
    while (!done->load()) co_await run.timers.sleep(0.02);
    drawing.join();
    if (png->empty()) {
        Log::warning("design: no evidence card: " + *failure);
        run.log.append("column-audio-card: not taken: " + *failure);
        co_return;
    }
    writeDesignFile(run.out, "column-audio-card.png", *png);
    // Not a window: the card is the exporter's own drawing, as the user's export writes it.
    run.log.append("column-audio-card: qt render (the evidence card exporter)");
}

namespace {

// The notes texts of the window, depth first: the detail view shows the lead of the notes
// and the rest under "View details" in texts of their own, which together are the notes.
void collectNotesTextViews(QObject* root, std::vector<NotesTextView*>& found) {
    if (!root) return;
    if (auto* notes = qobject_cast<NotesTextView*>(root)) {
        found.push_back(notes);
        return;
    }
    for (QObject* child : root->children()) collectNotesTextViews(child, found);
}

std::vector<NotesTextView*> notesTextViews(QWidget* window) {
    std::vector<NotesTextView*> found;
    collectNotesTextViews(window, found);
    return found;
}

// Hovers block `index` of the notes counted over all their texts; none clears every hover.
void hoverNotesBlock(QWidget* window, std::optional<int> index) {
    int first = 0;
    for (NotesTextView* notes : notesTextViews(window)) {
        const int count = static_cast<int>(notes->blocks().size());
        const bool holds = index && *index >= first && *index < first + count;
        notes->setHovered(holds ? std::optional<int>(*index - first) : std::nullopt);
        first += count;
    }
}

constexpr QRect standardFrame{80, 80, RecordingsWindow::width, RecordingsWindow::height};
constexpr QRect wideFrame{20, 20, 1680, 850};
// One point short of the layout's switch, so that the narrow layout shows.
constexpr QRect narrowFrame{80, 80, 859, RecordingsWindow::height};

void setFrame(QWidget* window, const QRect& frame) {
    if (!window) return;
    window->setGeometry(frame);
    window->repaint();
}

// Runs the layouts the last change asked for, nested ones included, so that a pose the detail
// view applies on the next turn measures the new content rather than the old.
void layOut() {
    for (int round = 0; round < 4; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void openSample(RecordingsModel& model, const std::string& id) {
    model.open(id, false, std::nullopt);
    model.tab = DetailTab::summary;
    model.changed();
}

} // namespace

SceneTask recordingViewGroup(DesignRun& run) {
    RecordingsModel& model = run.recordings->model;
    QWidget* window = run.recordingsWidget();
    const std::pair<std::string, std::string> pairs[] = {{"rv-audio", run.longSamples->audioID},
                                                         {"rv-screen", run.longSamples->screenID}};
    // The notes open in full, so that there is a fourth block to hover and an end to scroll to.
    model.previewSummaryDetailsExpanded = true;
    for (const auto& [name, id] : pairs) {
        openSample(model, id);
        setFrame(window, wideFrame);
        co_await captureWindow(name + "-wide", window, *run.target, 2.0);
        setFrame(window, standardFrame);
        co_await captureWindow(name, window, *run.target, 2.4);

        // The fourth block of the notes.
        hoverNotesBlock(window, 3);
        co_await captureWindow(name + "-hover", window, *run.target, 0.6);

        hoverNotesBlock(window, std::nullopt);
        const auto texts = notesTextViews(window);
        if (!texts.empty()) texts.front()->setFocus();
        for (NotesTextView* notes : texts) notes->selectAll();
        co_await captureWindow(name + "-select", window, *run.target, 0.6);

        for (NotesTextView* notes : notesTextViews(window)) {
            QTextCursor cursor = notes->textCursor();
            cursor.setPosition(0);
            notes->setTextCursor(cursor);
        }
        if (window && window->focusWidget()) window->focusWidget()->clearFocus();
        layOut();
        model.previewNotesEnd = true;
        model.changed();
        layOut();
        co_await captureWindow(name + "-end", window, *run.target, 1.6);

        model.previewNotesEnd = false;
        model.opened.reset();
        model.changed();
    }
    openSample(model, run.longSamples->audioID);
    setFrame(window, narrowFrame);
    co_await captureWindow("rv-audio-narrow", window, *run.target, 1.6);
    setFrame(window, standardFrame);
    model.opened.reset();
    model.previewSummaryDetailsExpanded = false;
    model.changed();
}

SceneTask columnGroup(DesignRun& run) {
    RecordingsModel& model = run.recordings->model;
    QWidget* window = run.recordingsWidget();
    const auto scrollSide = [&model](std::optional<double> offset) {
        layOut();
        model.previewSideScroll = offset;
        model.changed();
        layOut();
    };
    openSample(model, run.longSamples->audioID);
    co_await captureWindow("column-audio", window, *run.target, 2.4);
    scrollSide(260);
    co_await captureWindow("column-audio-scrolled", window, *run.target, 1.2);
    scrollSide(std::nullopt);
    setFrame(window, narrowFrame);
    co_await captureWindow("column-audio-narrow", window, *run.target, 1.2);

    setFrame(window, standardFrame);
    model.opened.reset();
    model.changed();
    openSample(model, run.longSamples->screenID);
    co_await captureWindow("column-long", window, *run.target, 2.4);
    scrollSide(420);
    co_await captureWindow("column-long-scrolled", window, *run.target, 1.2);
    model.previewSideScroll.reset();
    model.opened.reset();
    model.changed();
}

namespace {

// The task popover of the open recording's task `text`, as the view opens it from the task's
// row; none when the view offers no hand-off for it.
TaskPopover* openPopover(QWidget* window, const std::string& text) {
    // Each opened recording has a view of its own: the one shown is the open recording's.
    RecordingDetailView* detail = nullptr;
    if (window)
        for (auto* view : window->findChildren<RecordingDetailView*>())
            if (view->isVisible()) detail = view;
    if (!detail) {
        Log::warning("design: no detail view is shown for the task popover");
        return nullptr;
    }
    if (TaskPopover* open = detail->taskPopover()) return open;
    const auto context = detail->handoffContext();
    if (!context) {
        Log::warning("design: the open recording offers no hand-off for the task popover");
        return nullptr;
    }
    for (const HandoffTask& task : context->tasks())
        if (task.text == text) return detail->openTaskPopover(task);
    Log::warning("design: the task of the popover is not among the open recording's tasks");
    return nullptr;
}

void reopen(RecordingsModel& model, const std::string& id) {
    model.reload();
    model.open(id, false, std::nullopt);
}

} // namespace

SceneTask dictationPages(DesignRun& run) {
    RecordingsModel& model = run.recordings->model;
    QWidget* window = run.recordingsWidget();
    model.show(RecordingsPlace::dictations);
    co_await captureWindow("dictations", window, *run.target, 1.4);
    if (!run.voiceNoteID) co_return;
    model.open(*run.voiceNoteID, false, std::nullopt);
    co_await captureWindow("voice-note", window, *run.target, 1.8);
    model.opened.reset();
    model.changed();
}

SceneTask detailScenes(DesignRun& run) {
    RecordingsModel& model = run.recordings->model;
    QWidget* window = run.recordingsWidget();

    // The bar takes the focus on the next turn, after the capture has brought the window
    // forward without a focused control, as a focus request of the running program would.
    run.queue.post([&model] {
        ++model.askFocus;
        model.changed();
    });
    co_await captureWindow("home-focus", window, *run.target, 0.6);

    if (window && window->focusWidget()) window->focusWidget()->clearFocus();
    openSample(model, run.samples.featuredID);
    co_await captureWindow("detail-summary", window, *run.target, 1.8);
    model.tab = DetailTab::transcript;
    model.changed();
    co_await captureWindow("detail-transcript", window, *run.target, 1.2);
    model.tab = DetailTab::summary;
    model.previewSelection = std::set<std::string>{std::string(selectedTaskA), std::string(selectedTaskB)};
    model.changed();
    co_await captureWindow("detail-select", window, *run.target, 1.0);

    model.previewSelection = std::set<std::string>{};
    model.previewPopover = std::string(popoverTask);
    model.changed();
    QPointer<TaskPopover> popover = openPopover(window, std::string(popoverTask));
    co_await run.timers.sleep(3);
    {
        const std::string name = "detail-popover-" + run.target->variant;
        WindowPicture picture = window ? captureWindowGroup(*window) : WindowPicture{std::nullopt, "window not listed"};
        if (picture.png) keepPicture(*run.target, name + ".png", *picture.png);
        run.log.append(name + ": " + picture.way);
    }
    model.previewPopover.reset();
    model.changed();
    if (popover) popover->close();

    // A recording being processed: transcribing, writing its notes, then failed with and
    // without the engine's notice. It is deleted again, so that later pictures do not list it.
    std::optional<RecordingInfo> processing;
    try {
        processing = ProcessingSample::create(run.library, run.clock.now());
    } catch (const std::exception& error) {
        Log::warning(std::string("design: the processing sample was not made: ") + error.what());
    }
    if (processing) {
        const std::string id = processing->id;
        const auto save = [&run, &processing] {
            try {
                run.library.save(*processing);
            } catch (const std::exception&) {
            }
        };
        save();
        reopen(model, id);
        model.tab = DetailTab::summary;
        model.changed();
        const std::string notes = ProcessingSample::partialNotes();
        run.live->begin(id, RecordingLive::Step::transcribing);
        run.live->setEarlyNotes(notes, id);
        run.live->addSegments(ProcessingSample::segments(), id);
        co_await captureWindow("detail-transcribing", window, *run.target, 1.2);

        run.live->begin(id, RecordingLive::Step::summarizing);
        run.live->setSummary(notes, id);
        co_await captureWindow("detail-writing", window, *run.target, 1.2);

        run.live->end(id);
        processing->summary = RecordingInfo::Stage::failed;
        processing->summaryFailureCode = std::string(ProcessingSample::failureCode);
        processing->summaryFailure = std::string(ProcessingSample::failureNotice);
        save();
        reopen(model, id);
        co_await captureWindow("detail-summary-limit", window, *run.target, 0.8);

        processing->summaryFailureCode.reset();
        processing->summaryFailure.reset();
        save();
        reopen(model, id);
        co_await captureWindow("detail-summary-failed", window, *run.target, 0.8);

        try {
            removeDesignItem(run.library.folder(id));
        } catch (const std::exception&) {
        }
        model.reload();
    }

    model.show(RecordingsPlace::ask);
    model.ask.replaceTurns(sampleAskTurn(askSources(run.samples.transcribedIDs)));
    co_await captureWindow("ask", window, *run.target, 1.2);
    model.show(RecordingsPlace::team);
    co_await captureWindow("team", window, *run.target, 1.2);
}

} // namespace tovrin::design
