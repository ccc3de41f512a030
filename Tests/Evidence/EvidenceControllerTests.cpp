#include <gtest/gtest.h>

#include <deque>

#include "Evidence/EvidenceFixture.hpp"
#include "OrvelCore/Evidence/EvidenceController.hpp"
#include "Support/FakePasteboard.hpp"
#include "Support/LogCapture.hpp"

namespace tovrin {
namespace {

using namespace std::chrono_literals;

class ScriptedSavePanel final : public EvidenceSavePanel {
public:
    void choose(const std::string& suggestedName, std::function<void(std::filesystem::path)> chosen) override {
        suggested.push_back(suggestedName);
        if (answer) chosen(*answer);
    }
    std::optional<std::filesystem::path> answer; // none: the user cancels
    std::vector<std::string> suggested;
};

struct EvidenceControlling : EvidenceFixture, testing::Test {
    ScriptedSavePanel panel;
    FakePasteboard pasteboard;
    LogCapture log;
    // Background work waits here until the test lets it run, as a slow render would.
    std::deque<std::function<void()>> background;
    EvidenceController controller{queue, panel,
                                  [this](std::function<void()> task) { background.push_back(std::move(task)); }};

    void finishBackground() {
        while (!background.empty()) {
            auto task = std::move(background.front());
            background.pop_front();
            task();
        }
        queue.runPending();
    }
};

TEST_F(EvidenceControlling, oneActionPerItemAtATime) {
    const EvidenceExporter exporter(library, addRecording(), tools);
    const auto items = exporter.items();
    controller.perform(items[0], EvidenceController::copyCard(items[0], exporter, pasteboard));
    controller.perform(items[0], EvidenceController::copyCard(items[0], exporter, pasteboard));
    controller.perform(items[1], EvidenceController::copyCard(items[1], exporter, pasteboard));
    EXPECT_EQ(controller.busy, (std::set<int>{1, 2}));
    finishBackground();
    EXPECT_EQ(renderer.calls(), (std::vector<std::string>{"card Fix the login: timeout?", "card Ship it"}));
    EXPECT_TRUE(controller.busy.empty());
    EXPECT_EQ(controller.message, "Card copied");
    EXPECT_EQ(pasteboard.snapshot()->items.at(0).at(0), (PasteboardRepresentation{"image/png", "PNG Ship it"}));
}

// A card that is drawn after its controller went posts nothing: the main queue may be going
// with it, as at the end of the process.
TEST_F(EvidenceControlling, aCardDrawnAfterTheControllerWentPostsNothing) {
    const EvidenceExporter exporter(library, addRecording(), tools);
    const auto item = exporter.items()[1];
    std::deque<std::function<void()>> held;
    auto going = std::make_unique<EvidenceController>(
        queue, panel, [&held](std::function<void()> task) { held.push_back(std::move(task)); });
    going->perform(item, EvidenceController::copyCard(item, exporter, pasteboard));
    going.reset();
    queue.runPending();
    ASSERT_EQ(held.size(), 1u);
    held.front()();
    EXPECT_EQ(queue.pendingTaskCount(), 0u);
    queue.runPending();
    EXPECT_EQ(pasteboard.count, 0) << "the card reached the pasteboard after its controller went";
}

TEST_F(EvidenceControlling, messagesClearAfterTheirOwnTwoAndAHalfSeconds) {
    controller.show("first", true);
    queue.advanceBy(2s);
    controller.show("second", true);
    queue.advanceBy(2s);
    EXPECT_EQ(controller.message, "second") << "the first clear was cancelled";
    queue.advanceBy(500ms);
    EXPECT_FALSE(controller.message);
    controller.show("stays", false);
    queue.advanceBy(10s);
    EXPECT_EQ(controller.message, "stays");
}

TEST_F(EvidenceControlling, savesReplaceTheChosenFileAndKeepTheEvidenceCopy) {
    const EvidenceExporter exporter(library, addRecording(), tools);
    const auto item = exporter.items()[1];
    const auto chosen = temporary / "saved.png";
    writeFileAtomically(chosen, "old");
    panel.answer = chosen;
    controller.chooseDestination(item.fileName("png"), [&](std::filesystem::path file) {
        controller.perform(item, EvidenceController::saveCard(item, exporter, file));
    });
    finishBackground();
    EXPECT_EQ(panel.suggested, (std::vector<std::string>{"02 Ship it.png"}));
    EXPECT_EQ(readFile(chosen), "PNG Ship it");
    EXPECT_EQ(controller.message, "Card saved");

    const auto inFolder = library.folder("r") / "evidence" / "02 Ship it.gif";
    controller.perform(item, EvidenceController::saveGIF(item, exporter, inFolder));
    finishBackground();
    EXPECT_EQ(readFile(inFolder), "GIF Ship it") << "saving onto its own file leaves it";
    EXPECT_EQ(controller.message, "GIF saved");
}

TEST_F(EvidenceControlling, cancellingThePanelStartsNothing) {
    const EvidenceExporter exporter(library, addRecording(), tools);
    const auto item = exporter.items()[0];
    controller.chooseDestination("x.png", [&](std::filesystem::path file) {
        controller.perform(item, EvidenceController::saveCard(item, exporter, file));
    });
    EXPECT_TRUE(background.empty());
    EXPECT_TRUE(controller.busy.empty());
}

TEST_F(EvidenceControlling, exportingAllSavesTheZipAndRemovesItsScratchFolder) {
    const EvidenceExporter exporter(library, addRecording(), tools);
    controller.show("older", true);
    controller.exportAll(exporter, temporary / "all.zip");
    EXPECT_TRUE(controller.exporting);
    EXPECT_EQ(controller.message, "Making the evidence…");
    queue.advanceBy(5s);
    EXPECT_EQ(controller.message, "Making the evidence…") << "not cleared by time";
    finishBackground();
    EXPECT_FALSE(controller.exporting);
    EXPECT_EQ(controller.message, "Evidence exported");
    EXPECT_TRUE(std::filesystem::exists(temporary / "all.zip"));
    EXPECT_TRUE(scratchFolders().empty());
}

TEST_F(EvidenceControlling, failuresSayTheirSentenceAndLogTheirCase) {
    const EvidenceExporter empty(library,
                                 addRecording(RecordingInfo::Kind::screen, RecordingInfo::Stage::done, "# N\n"), tools);
    controller.exportAll(empty, temporary / "all.zip");
    finishBackground();
    EXPECT_FALSE(controller.exporting);
    EXPECT_EQ(controller.message, "No items with a time to export");
    EXPECT_TRUE(log.contains("evidence: nothingToExport"));

    const EvidenceItem item{1, "x", 1, ""};
    controller.perform(item, []() -> EvidenceController::Finish { throw std::runtime_error("disk on fire"); });
    finishBackground();
    EXPECT_EQ(controller.message, "Couldn’t make the evidence");
    EXPECT_TRUE(log.contains("evidence: disk on fire"));
    EXPECT_TRUE(controller.busy.empty());

    const EvidenceExporter audio(library, addRecording(RecordingInfo::Kind::audio), tools);
    controller.perform(audio.items()[0], EvidenceController::saveGIF(audio.items()[0], audio, temporary / "a.gif"));
    finishBackground();
    EXPECT_EQ(controller.message, "An audio recording has cards, not GIFs");
}

} // namespace
} // namespace tovrin
