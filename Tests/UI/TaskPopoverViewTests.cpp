#include "OrvelUI/Handoff/TaskPopover.hpp"


#include <condition_variable>
#include <fstream>
#include <mutex>

#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/PNGBytes.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

class TaskPopoverViews : public ThemeSheetTest {
protected:
    TaskPopoverViews() {
        context.id = "r";
        context.title = "Sync";
        context.document = SummaryDocument::parse("## Tasks\n- **Send the deck to Ana before the board meets** [0:40]\n");
        context.transcript = TranscriptDocument::paragraphs(
            "**[00:05]** **Me:** Where are we with the board?\n\n"
            "**[00:38]** **Ana:** I still need the deck, ideally before Thursday, so I can read it on the train and "
            "mark what the board will ask about.\n\n"
            "**[00:52]** **Me:** I will send it tonight.\n\n"
            "**[01:30]** **Ana:** Thanks.\n");
    }

    TemporaryFolder folder;
    SettingsStore settings{folder / "settings.json"};
    MemoryKeychain keychain;
    HandoffController handoff{queue, [](TaskTarget) -> std::shared_ptr<TaskSystem> { return nullptr; }};
    HandoffContext context;
};

TEST_F(TaskPopoverViews, theTaskWithWhatWasSaidAroundItAndTheSendMenu) {
    const HandoffTask task = context.tasks().at(0);
    const auto excerpt = TaskPopover::excerpt(task, context);
    ASSERT_EQ(excerpt.size(), 2u) << "the paragraph before the moment and the one within 20 s";
    EXPECT_EQ(excerpt[0].time, 38);
    EXPECT_EQ(excerpt[1].time, 52);

    std::vector<double> sought;
    ThemeSheet sheet(560);
    auto* popover = new TaskPopover(task, context, std::nullopt, handoff, settings, keychain, queue,
                                    {.openIntegrations = [] {}, .seek = [&](double at) { sought.push_back(at); }});
    sheet.add("no card", popover);
    HandoffTask untimed = task;
    untimed.time.reset();
    sheet.add("no moment", new TaskPopover(untimed, context, std::nullopt, handoff, settings, keychain, queue, {}));
    expectGoldenInBothAppearances(sheet, "handoff-task-popover");

    const auto marks = popover->findChildren<TimeMark*>();
    ASSERT_EQ(marks.size(), 2);
    marks[1]->findChild<QAbstractButton*>()->click();
    EXPECT_EQ(sought, std::vector<double>{52});
}

// Cards by the recording's title: "held" waits until released, "broken" cannot be drawn, any
// other comes at once. Drawing runs on a thread of its own, as in the application.
class ScriptedCardRenderer final : public EvidenceRenderer {
public:
    std::string card(const std::filesystem::path&, const Caption& caption, const std::optional<CursorTrack>&) override {
        if (caption.recording == "broken") throw RenderError(RenderError::Case::noFrame);
        if (caption.recording == "held") {
            std::unique_lock lock(m_mutex);
            m_released.wait(lock, [this] { return m_open; });
        }
        return solidPNG(210, 200, QColor(40, 90, 160));
    }
    std::string audioCard(const AudioPeaks&, const Caption&) override { return {}; }
    std::string gif(const std::filesystem::path&, const Caption&, const std::optional<CursorTrack>&) override { return {}; }

    void release() {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_released.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_open = false;
};

TEST_F(TaskPopoverViews, theCardWhileItIsMadeWhenItCannotBeAndOnceItIsThere) {
    ScriptedCardRenderer renderer;
    // The held drawing never outlives the test, whatever fails on the way.
    const std::shared_ptr<void> releasing(nullptr, [&renderer](void*) { renderer.release(); });
    const EvidenceTools tools{.renderer = renderer, .mainQueue = queue, .peaks = {}, .scratchParent = folder.path()};
    RecordingLibrary library{folder / "Recordings"};
    // One recording per state, so that no card of another comes from the shared card cache.
    const auto exporter = [&](const std::string& title) {
        RecordingInfo info;
        info.id = "task-popover-card-" + title;
        info.title = title;
        info.createdAt = Date(std::chrono::seconds(1'750'000'000));
        info.duration = 90;
        info.videoFile = "screen.mp4";
        info.summary = RecordingInfo::Stage::done;
        std::filesystem::create_directories(library.folder(info.id));
        library.save(info);
        std::ofstream(library.file(info.id, "summary.md")) << "## Tasks\n- **Send the deck to Ana before the board meets** [0:40]\n";
        std::ofstream(library.file(info.id, "screen.mp4")) << "";
        return EvidenceExporter(library, info, tools);
    };
    const HandoffTask task = context.tasks().at(0);
    const auto popover = [&](const std::string& title) {
        return new TaskPopover(task, context, exporter(title), handoff, settings, keychain, queue, {});
    };

    ThemeSheet sheet(1300);
    TaskPopover* loading = popover("held");
    TaskPopover* failed = popover("broken");
    TaskPopover* loaded = popover("ready");
    queue.runUntil([&] { return failed->cardFailed() && loaded->card(); });
    EXPECT_FALSE(loading->card() || loading->cardFailed()) << "the held card is still being made";
    EXPECT_FALSE(failed->card());
    sheet.add("loading / failed / loaded", sheet.row({loading, failed, loaded}));
    expectGoldenInBothAppearances(sheet, "handoff-task-popover-card-states");

    renderer.release();
    queue.runUntil([&] { return loading->card().has_value(); });
    EXPECT_EQ(loading->card()->size(), QSize(210, 200)) << "a card that comes late still shows";
}

} // namespace
} // namespace tovrin
