#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "Evidence/EvidenceFixture.hpp"
#include "OrvelCore/HandoffActions/HandoffController.hpp"
#include "OrvelCore/Recordings/SendMenuItems.hpp"
#include "Support/MemoryKeychain.hpp"

namespace tovrin {
namespace {

std::string contents(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The controller's card actions over the fixture's recording, drawn by the fake renderer.
class EvidenceActionsTest : public ::testing::Test {
protected:
    EvidenceActionsTest() {
        controller.copyImage = [this](const std::string& png) { copied.push_back(png); };
        controller.askForSaveFile = [this](const std::string& name, auto chosen) {
            suggested.push_back(name);
            chosen(destination);
        };
    }

    EvidenceExporter exporter(RecordingInfo::Kind kind = RecordingInfo::Kind::screen) {
        return EvidenceExporter(fixture.library, fixture.addRecording(kind), fixture.tools);
    }
    void settle() {
        fixture.queue.runUntil([&] { return controller.status() && !controller.status()->working; });
    }

    EvidenceFixture fixture;
    HandoffController controller{fixture.queue, [](TaskTarget) -> std::shared_ptr<TaskSystem> { return nullptr; }};
    std::vector<std::string> copied;
    std::vector<std::string> suggested;
    std::optional<std::filesystem::path> destination = fixture.temporary / "Desktop card.png";
};

TEST_F(EvidenceActionsTest, theCardIsCopiedAsAPictureOrTheFailureIsSaid) {
    const auto made = exporter();
    const EvidenceItem item = made.items().at(1);
    controller.copyCard(made, item);
    EXPECT_EQ(controller.status(), (HandoffController::Status{"Making the card\u2026", std::nullopt, true, false}));
    settle();
    EXPECT_EQ(copied, std::vector<std::string>{"PNG Ship it"});
    EXPECT_EQ(controller.status()->text, "Image copied");

    fixture.renderer.failOn = "card Ship it";
    controller.copyCard(made, item);
    settle();
    EXPECT_EQ(copied.size(), 1u) << "a failed card leaves the pasteboard alone";
    EXPECT_NE(controller.status()->text, "Image copied");
}

TEST_F(EvidenceActionsTest, aSavedCardReplacesTheChosenFileAndStaysInTheEvidenceFolder) {
    const auto made = exporter();
    const EvidenceItem item = made.items().at(1);
    std::ofstream(*destination) << "old";
    controller.saveEvidence(made, item, false);
    settle();
    EXPECT_EQ(suggested, std::vector<std::string>{item.fileName("png")});
    EXPECT_EQ(contents(*destination), "PNG Ship it");
    EXPECT_EQ(contents(made.evidenceFolder() / item.fileName("png")), "PNG Ship it");
    EXPECT_EQ(controller.status()->text, "Card saved");

    // The card's own file chosen as the destination stays in place.
    destination = made.evidenceFolder() / item.fileName("png");
    controller.saveEvidence(made, item, false);
    settle();
    EXPECT_EQ(contents(*destination), "PNG Ship it");
    EXPECT_EQ(controller.status()->text, "Card saved");
}

TEST_F(EvidenceActionsTest, anAudioRecordingHasNoGIFAndACancelledPanelChangesNothing) {
    const auto audio = exporter(RecordingInfo::Kind::audio);
    const EvidenceItem item = audio.items().at(0);
    controller.saveEvidence(audio, item, true);
    settle();
    EXPECT_EQ(suggested.back(), item.fileName("gif"));
    EXPECT_EQ(controller.status()->text, "An audio recording has cards, not GIFs");
    EXPECT_FALSE(std::filesystem::exists(*destination));

    controller.show("Earlier");
    destination.reset();
    controller.saveEvidence(audio, item, false);
    EXPECT_EQ(controller.status()->text, "Earlier");
}

// A controller that goes while an audio card's thread waits for the main queue (which the
// controller goes on) to hand it the waveform stops that wait and waits for the thread; the
// thread draws nothing more and nothing of it comes back.
TEST_F(EvidenceActionsTest, aControllerThatGoesWhileAnAudioCardWaitsForTheWaveformStopsIt) {
    std::vector<std::string> copiedAfter;
    auto going = std::make_unique<HandoffController>(fixture.queue,
                                                     [](TaskTarget) -> std::shared_ptr<TaskSystem> { return nullptr; });
    going->copyImage = [&](const std::string& png) { copiedAfter.push_back(png); };
    const auto audio = exporter(RecordingInfo::Kind::audio);
    going->copyCard(audio, audio.items().at(0));
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (fixture.queue.pendingTaskCount() == 0 && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GT(fixture.queue.pendingTaskCount(), 0u) << "the card never asked for the waveform";

    going.reset(); // returns: the wait for the main queue ends when the controller goes
    fixture.queue.runPending(); // the waveform's answer comes to nobody
    // A thread that ran on would draw the card now and post its answer: it is given a moment
    // to show itself. (With the thread waited for, nothing can come, and the wait is only lost.)
    const auto drawn = [&] {
        for (const std::string& call : fixture.renderer.calls())
            if (call.starts_with("audio")) return true;
        return false;
    };
    const auto moment = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!drawn() && std::chrono::steady_clock::now() < moment)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(drawn()) << "a card was drawn after its controller went";
    fixture.queue.runPending();
    EXPECT_TRUE(copiedAfter.empty());
}

// The cards that go with a send: a web agent gets the first six timed tasks' cards on the
// pasteboard once its page is open; an MCP server gets every card, written beside the
// recording, before the first item is created; a task system gets the PNG in the draft.
class EvidenceSendsTest : public EvidenceActionsTest {
protected:
    EvidenceSendsTest() {
        controller.openAddress = [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        controller.copyFiles = [this](const std::vector<std::filesystem::path>& files) { copiedFiles.push_back(files); };
        context.id = "r";
        context.title = "Sprint review";
    }

    static HandoffTask timed(std::string text, double time) { return {std::move(text), time, SummaryDocument::Kind::tasks, false, {}, {}}; }

    // Until the controller's work is over: a lasting status, or none.
    void finish() {
        fixture.queue.runUntil([&] { return !controller.status() || !controller.status()->working; });
    }

    HandoffContext context;
    std::vector<std::string> opened;
    std::vector<std::vector<std::filesystem::path>> copiedFiles;
};

TEST_F(EvidenceSendsTest, aWebAgentGetsTheCardsOfItsFirstSixTimedTasksAfterItsPage) {
    std::string eight = "# Review\n\n## Tasks\n\n";
    std::vector<HandoffTask> all;
    for (int index = 1; index <= 8; ++index) {
        eight += "- Task " + std::to_string(index) + " [0:0" + std::to_string(index) + "]\n";
        all.push_back(timed("Task " + std::to_string(index), index));
    }
    const EvidenceExporter made(fixture.library, fixture.addRecording(RecordingInfo::Kind::screen, RecordingInfo::Stage::done, eight),
                                fixture.tools);
    struct Case {
        const char* name;
        std::vector<HandoffTask> tasks;
        std::optional<std::string> failOn;
        std::optional<std::string> status; // none: the working line went without a word
        std::size_t files;
    };
    const Case cases[] = {
        {"eight tasks make six cards", all, std::nullopt, "6 cards copied: paste them into Claude", 6},
        {"one card", {all[2]}, std::nullopt, "Evidence copied: paste it into Claude", 1},
        {"a card that fails is one fewer", {all[0], all[1]}, "card Task 2", "Evidence copied: paste it into Claude", 1},
        {"no task has an item", {timed("Not in the notes", 3)}, std::nullopt, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.renderer.failOn = c.failOn;
        copiedFiles.clear();
        opened.clear();
        controller.perform(HandoffAction::of(HandoffAction::Kind::claude), context, c.tasks, std::nullopt, made);
        ASSERT_EQ(opened.size(), 1u) << "the page opens before any card is drawn";
        EXPECT_EQ(controller.status(), (HandoffController::Status{"Making the evidence\u2026", std::nullopt, true, false}));
        finish();
        EXPECT_EQ(controller.status() ? std::optional(controller.status()->text) : std::nullopt, c.status);
        if (c.files == 0) {
            EXPECT_TRUE(copiedFiles.empty());
            continue;
        }
        ASSERT_EQ(copiedFiles.size(), 1u);
        ASSERT_EQ(copiedFiles[0].size(), c.files);
        for (const auto& file : copiedFiles[0]) {
            EXPECT_EQ(file.parent_path(), made.evidenceFolder());
            EXPECT_TRUE(contents(file).starts_with("PNG Task ")) << file;
        }
    }
}

TEST_F(EvidenceSendsTest, withoutAnExporterOrTimedTasksAWebAgentOnlyOpensItsPage) {
    const auto made = exporter();
    controller.show("Earlier");
    controller.perform(HandoffAction::of(HandoffAction::Kind::chatGPT), context, std::vector<HandoffTask>{timed("Ship it", 4)});
    EXPECT_EQ(controller.status()->text, "Earlier");
    HandoffTask untimed = timed("Ship it", 4);
    untimed.time.reset();
    controller.perform(HandoffAction::of(HandoffAction::Kind::chatGPT), context, std::vector<HandoffTask>{untimed}, std::nullopt,
                       made);
    EXPECT_EQ(controller.status()->text, "Earlier");
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(fixture.renderer.calls().empty());
}

TEST_F(EvidenceSendsTest, anMCPServerGetsEveryCardWrittenBeforeTheFirstItem) {
    MCPServerConfig server = MCPServerConfig::make("Tracker");
    server.command = "tracker-mcp";
    server.transport = MCPServerConfig::Transport::stdio;
    server.createTool = "create_issue";
    controller.mcpServers = [&] { return std::vector<MCPServerConfig>{server}; };
    std::vector<std::vector<MCPTaskValues>> calls;
    controller.createOverMCP = [&](const MCPServerConfig&, std::vector<MCPTaskValues> values, auto onCreated, auto completion) {
        calls.push_back(values);
        for (std::size_t index = 0; index < values.size(); ++index) onCreated(index, CreatedTask{"#" + std::to_string(index), {}});
        completion(std::nullopt);
    };
    const auto made = exporter();
    fixture.renderer.failOn = "card Crash on save";
    const std::vector<HandoffTask> tasks{timed("Ship it", 4), timed("Not in the notes", 5), timed("Crash on save", 8),
                                         timed("Slow start", 9)};
    controller.perform(HandoffAction::mcp(server.id), context, tasks, std::nullopt, made);
    EXPECT_TRUE(calls.empty()) << "nothing is created while the cards are drawn";
    finish();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 4u);
    const auto shipIt = made.evidenceFolder() / made.items().at(1).fileName("png");
    EXPECT_EQ(calls[0][0].evidence, shipIt);
    EXPECT_EQ(calls[0][0].evidencePNG, "PNG Ship it");
    EXPECT_EQ(contents(shipIt), "PNG Ship it");
    EXPECT_FALSE(calls[0][1].evidence) << "no item";
    EXPECT_FALSE(calls[0][2].evidence) << "a card that failed";
    EXPECT_FALSE(calls[0][2].evidencePNG);
    EXPECT_EQ(calls[0][3].evidencePNG, "PNG Slow start");
    EXPECT_EQ(controller.status()->text, "4 tasks created in Tracker");
}

TEST_F(EvidenceSendsTest, aTaskSystemDraftCarriesTheCardsPNG) {
    class Drafts final : public TaskSystem {
    public:
        std::mutex mutex;
        std::vector<std::optional<TaskDraft::Evidence>> evidence;
        CreatedTask create(const TaskDraft& draft) override {
            std::lock_guard lock(mutex);
            evidence.push_back(draft.evidence);
            return {draft.title, std::nullopt};
        }
    };
    auto drafts = std::make_shared<Drafts>();
    HandoffController sending{fixture.queue, [&](TaskTarget) -> std::shared_ptr<TaskSystem> { return drafts; }};
    const auto made = exporter();
    sending.perform(HandoffAction::task(TaskTarget::linear), context,
                    std::vector<HandoffTask>{timed("Ship it", 4), timed("Not in the notes", 5)}, std::nullopt, made);
    fixture.queue.runUntil([&] { return sending.status() && !sending.status()->working; });
    ASSERT_EQ(drafts->evidence.size(), 2u);
    EXPECT_EQ(drafts->evidence[0], (TaskDraft::Evidence{"PNG Ship it", made.items().at(1).fileName("png")}));
    EXPECT_FALSE(drafts->evidence[1]);
    EXPECT_FALSE(std::filesystem::exists(made.evidenceFolder() / made.items().at(1).fileName("png")))
        << "a task system's card is not kept beside the recording";
}

// A command-line agent gets a card for every timed task, written before its script runs and
// named in its prompt; a task whose card cannot be made goes without one.
TEST_F(EvidenceSendsTest, aCommandLineAgentsPromptNamesTheCardsJustMade) {
    std::vector<std::filesystem::path> scripts;
    std::vector<std::string> copiedTexts;
    controller.scratchParent = fixture.temporary / "scratch";
    controller.openTerminal = [&](const std::filesystem::path& script) { scripts.push_back(script); };
    controller.copyText = [&](const std::string& text) { copiedTexts.push_back(text); };
    const auto made = exporter();
    const auto folder = fixture.library.folder("r");
    fixture.renderer.failOn = "card Slow start";
    const std::vector<HandoffTask> tasks{timed("Ship it", 4), timed("Not in the notes", 5), timed("Slow start", 9)};

    controller.launchAgent(Handoff::Agent::claude, fixture.temporary.path().string(), context, tasks, folder, made);
    EXPECT_TRUE(scripts.empty()) << "the script waits for the cards";
    finish();
    ASSERT_EQ(scripts.size(), 1u);
    std::vector<std::filesystem::path> prompts;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "handoff")) prompts.push_back(entry.path());
    ASSERT_EQ(prompts.size(), 1u);
    const std::string prompt = contents(prompts[0]);
    const auto shipIt = made.evidenceFolder() / made.items().at(1).fileName("png");
    EXPECT_NE(prompt.find("Ship it [0:04]\n   Screenshot of that moment: " + shipIt.string() + "\n"), std::string::npos) << prompt;
    EXPECT_EQ(prompt.find("Screenshot of that moment:"), prompt.rfind("Screenshot of that moment:")) << "one card only";
    EXPECT_EQ(contents(shipIt), "PNG Ship it");

    controller.copyAgentCommand(Handoff::Agent::codex, context, tasks, folder, made);
    fixture.queue.runUntil([&] { return !copiedTexts.empty(); });
    ASSERT_EQ(copiedTexts.size(), 1u);
    EXPECT_TRUE(copiedTexts[0].starts_with("codex \"$(cat '")) << copiedTexts[0];
    EXPECT_EQ(controller.status()->text, "Codex command copied");
}

TEST_F(EvidenceSendsTest, theMenusCopyCommandSaysItIsMakingTheEvidenceUntilTheCommandIsCopied) {
    std::vector<std::string> copiedTexts;
    controller.copyText = [&](const std::string& text) { copiedTexts.push_back(text); };
    SettingsStore settings(fixture.temporary / "settings.json");
    MemoryKeychain keychain;
    SendMenuItems menu(controller, settings, keychain);
    context.document = SummaryDocument::parse("## Tasks\n- **Ship it** [0:04]\n");
    menu.context = [&] { return std::optional(context); };
    menu.exporter.emplace(fixture.library, fixture.addRecording(RecordingInfo::Kind::screen), fixture.tools);
    menu.recordingFolder = fixture.library.folder("r");

    menu.copyCommand(HandoffAgent::claude);
    EXPECT_EQ(controller.status(), (HandoffController::Status{"Making the evidence\u2026", std::nullopt, true, false}));
    EXPECT_TRUE(copiedTexts.empty()) << "the command waits for the cards";
    finish();
    ASSERT_EQ(copiedTexts.size(), 1u);
    EXPECT_EQ(controller.status()->text, "Claude Code command copied");
}

} // namespace
} // namespace tovrin
