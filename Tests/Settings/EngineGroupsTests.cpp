#include "OrvelCore/Settings/EngineGroups.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Engines/PipedProcess.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "Support/RetiringQueue.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/ToolScript.hpp"

using namespace std::chrono_literals;

namespace tovrin {
namespace {

using EngineGroups::MenuEntry;
using EngineGroups::StatusControl;
using Account = EngineStatus::Account;

EngineStatus tool(std::optional<std::string> version, Account account, bool installed = true) {
    EngineStatus status;
    if (installed) status.executable = "/usr/local/bin/tool";
    status.version = std::move(version);
    status.account = account;
    return status;
}

TEST(EngineGroups, theStatusRow) {
    EngineStatus hosted;
    hosted.managed = true;
    struct Case {
        const char* name;
        std::optional<EngineStatus> status;
        std::string label;
        std::optional<std::string> detail;
        StatusControl control;
        bool models;
    };
    const Case cases[] = {
        {"before the first check", std::nullopt, "Checking…", std::nullopt, StatusControl::spinner, false},
        {"missing", tool(std::nullopt, Account::unknown, false), "Not installed",
         "Writes summaries and answers when installed", StatusControl::install, false},
        {"signed in", tool("2.1.4", Account::signedIn), "Signed in", "Version 2.1.4", StatusControl::none, true},
        {"signed out", tool("0.9", Account::signedOut), "Signed out", "Version 0.9", StatusControl::signIn, true},
        {"unknown account, no version", tool(std::nullopt, Account::unknown), "Installed", std::nullopt,
         StatusControl::signIn, true},
        {"managed without a tool", hosted, "Installed", std::nullopt, StatusControl::none, true},
    };
    // The notes do not use a claude whose answer says neither; the row says so too.
    EXPECT_EQ(EngineGroups::statusLabel(SummaryEngine::claude, tool(std::nullopt, Account::unknown)), "Signed out");
    EXPECT_EQ(EngineGroups::statusLabel(SummaryEngine::claude, hosted), "Installed");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EngineGroups::statusLabel(SummaryEngine::codex, c.status), c.label);
        EXPECT_EQ(EngineGroups::statusDetail(c.status), c.detail);
        EXPECT_EQ(EngineGroups::statusControl(c.status), c.control);
        EXPECT_EQ(EngineGroups::showsModelRows(c.status), c.models);
    }
}

std::vector<std::string> described(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> lines;
    for (const auto& entry : entries)
        lines.push_back((entry.dividerBefore ? "— " : "") + entry.title + (entry.ticked ? " ✓" : "") +
                        (entry.chooses ? "" : " (fixed)"));
    return lines;
}

TEST(EngineGroups, theControlsAreNamedWithTheirTool) {
    EXPECT_EQ(EngineGroups::installName(SummaryEngine::claude), "Install Claude Code…");
    EXPECT_EQ(EngineGroups::signInName(SummaryEngine::codex), "Sign In to Codex…");
    EXPECT_EQ(EngineGroups::modelMenuName(SummaryEngine::claude), "Claude Code model");
    EXPECT_EQ(EngineGroups::modelMenuName(SummaryEngine::codex), "Codex model");
}

TEST(EngineGroups, theClaudeModelMenu) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string stored;
        std::string title;
        Lines entries;
    };
    const Case cases[] = {
        {"sonnet", "Sonnet", {"Sonnet (default) ✓", "Opus", "Fable", "Haiku"}},
        {"opus", "Opus", {"Sonnet (default)", "Opus ✓", "Fable", "Haiku"}},
        {"claude-9", "claude-9", {"Sonnet (default)", "Opus", "Fable", "Haiku", "— claude-9 ✓ (fixed)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        RecordingSettings recording;
        recording.claudeModel = c.stored;
        EXPECT_EQ(EngineGroups::claudeTitle(recording), c.title);
        EXPECT_EQ(described(EngineGroups::claudeEntries(recording)), c.entries);
    }
    TemporaryFolder folder;
    SettingsStore store(folder / "settings.json");
    EngineGroups::chooseClaudeModel(store, "haiku");
    EXPECT_EQ(SettingsStore(store.file()).current().recording.claudeModel, "haiku");
}

const std::vector<CodexModel> catalogue{
    {"gpt-a", "GPT A", {"low", "medium", "high", "xhigh"}, "medium"},
    {"gpt-mini", "GPT Mini", {"minimal", "low"}, "low"},
    {"gpt-odd", "GPT Odd", {"high"}, "max"},
    {"gpt-plain", "GPT Plain", {}, std::nullopt},
};

TEST(EngineGroups, theCodexMenus) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string model, effort;
        std::vector<CodexModel> models;
        std::string title;
        Lines entries, efforts;
    };
    const Case cases[] = {
        {"default, catalogue", "", "xhigh", catalogue, "Default",
         {"Default ✓", "— GPT A", "GPT Mini", "GPT Odd", "GPT Plain"}, {"Low", "Medium", "High", "Extra High ✓"}},
        {"a model lacking the effort", "gpt-mini", "high", catalogue, "GPT Mini",
         {"Default", "— GPT A", "GPT Mini ✓", "GPT Odd", "GPT Plain"}, {"Minimal", "Low", "High ✓"}},
        {"no efforts listed", "gpt-plain", "medium", catalogue, "GPT Plain",
         {"Default", "— GPT A", "GPT Mini", "GPT Odd", "GPT Plain ✓"}, {"Low", "Medium ✓", "High"}},
        {"stored model unknown", "gpt-gone", "turbo", catalogue, "gpt-gone",
         {"Default", "— GPT A", "GPT Mini", "GPT Odd", "GPT Plain", "— gpt-gone ✓ (fixed)"},
         {"Low", "Medium", "High", "turbo ✓"}},
        {"no catalogue", "", "medium", {}, "Default", {"Default ✓"}, {"Low", "Medium ✓", "High"}},
        {"no catalogue, a stored model", "gpt-a", "medium", {}, "gpt-a", {"Default", "— gpt-a ✓ (fixed)"},
         {"Low", "Medium ✓", "High"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSettings recording;
        recording.codexModel = c.model;
        recording.codexEffort = c.effort;
        EXPECT_EQ(EngineGroups::codexTitle(recording, c.models), c.title);
        EXPECT_EQ(described(EngineGroups::codexEntries(recording, c.models)), c.entries);
        EXPECT_EQ(described(EngineGroups::effortEntries(recording, c.models)), c.efforts);
    }
}

TEST(EngineGroups, choosingACodexModelKeepsAnEffortItCanUse) {
    struct Case {
        const char* name;
        std::string effort;
        std::string slug;
        std::vector<CodexModel> models;
        std::string effortAfter;
    };
    const Case cases[] = {
        {"listed effort kept", "high", "gpt-a", catalogue, "high"},
        {"the model's default", "high", "gpt-mini", catalogue, "low"},
        {"default not listed: the first", "medium", "gpt-odd", catalogue, "high"},
        {"no efforts: left alone", "xhigh", "gpt-plain", catalogue, "xhigh"},
        {"Default follows the first model", "minimal", "", catalogue, "medium"},
        {"Default without a catalogue", "minimal", "", {}, "minimal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        SettingsStore store(folder / "settings.json");
        Settings settings;
        settings.recording.codexModel = "something";
        settings.recording.codexEffort = c.effort;
        store.save(settings);
        EngineGroups::chooseCodexModel(store, c.slug, c.models);
        const Settings reread = SettingsStore(store.file()).current();
        EXPECT_EQ(reread.recording.codexModel, c.slug);
        EXPECT_EQ(reread.recording.codexEffort, c.effortAfter);
    }
}

TEST(EngineStatusModel, oneCheckAtATimeAndTheCatalogueOnlyWithCodex) {
    std::map<SummaryEngine, std::function<void(EngineStatus)>> pending;
    std::vector<std::filesystem::path> catalogueAsked;
    std::function<void(std::vector<CodexModel>)> catalogueReply;
    int loads = 0;
    EngineStatusModel model(
        [&](SummaryEngine engine, std::function<void(EngineStatus)> completion) {
            ++loads;
            pending[engine] = std::move(completion);
        },
        [&](const std::filesystem::path& codex, std::function<void(std::vector<CodexModel>)> completion) {
            catalogueAsked.push_back(codex);
            catalogueReply = std::move(completion);
        });
    int published = 0;
    auto subscription = model.changed.connect([&] { ++published; });

    model.refresh();
    EXPECT_TRUE(model.checking());
    model.refresh();
    EXPECT_EQ(loads, 2) << "a second check while one runs is dropped";
    pending[SummaryEngine::codex](tool("0.5", Account::signedIn));
    EXPECT_EQ(published, 0);
    EXPECT_EQ(model.status(SummaryEngine::codex), std::nullopt) << "nothing shows before everything is in";
    pending[SummaryEngine::claude](tool(std::nullopt, Account::unknown, false));
    ASSERT_EQ(catalogueAsked.size(), 1u);
    EXPECT_EQ(catalogueAsked[0], "/usr/local/bin/tool");
    catalogueReply(catalogue);
    EXPECT_EQ(published, 1);
    EXPECT_FALSE(model.checking());
    EXPECT_EQ(model.codexModels(), catalogue);
    EXPECT_EQ(EngineGroups::statusLabel(SummaryEngine::claude, model.status(SummaryEngine::claude)), "Not installed");

    // Codex gone: no catalogue is asked for and the list empties; the old statuses stay meanwhile.
    model.refresh();
    pending[SummaryEngine::codex](tool(std::nullopt, Account::unknown, false));
    EXPECT_EQ(EngineGroups::statusLabel(SummaryEngine::codex, model.status(SummaryEngine::codex)), "Signed in");
    pending[SummaryEngine::claude](tool("2.0", Account::signedIn));
    EXPECT_EQ(catalogueAsked.size(), 1u);
    EXPECT_EQ(published, 2);
    EXPECT_TRUE(model.codexModels().empty());
}

TEST(EngineStatusModel, aCheckEndingAfterTheModelWentLandsNowhere) {
    std::vector<std::function<void(EngineStatus)>> pending;
    auto model = std::make_unique<EngineStatusModel>(
        [&](SummaryEngine, std::function<void(EngineStatus)> completion) { pending.push_back(std::move(completion)); },
        nullptr);
    model->refresh();
    model.reset();
    for (auto& completion : pending) completion(tool("1.0", Account::signedIn));
    SUCCEED() << "no access to the model that went";
}

// The settings window closes while its check still waits for the login shell: the shell is
// stopped, and its end reaches neither the model nor the main queue, which may be gone too.
TEST(EngineStatusModel, aLiveCheckStopsItsToolsAndPostsNothingOnceTheModelWent) {
    TemporaryFolder folder;
    const auto home = folder / "home";
    std::filesystem::create_directories(home);
    const auto asked = folder / "asked";
    // A login shell that takes its time to answer that nothing is there.
    const auto shell = writeToolScript(folder / "shell", "echo >> " + shellQuoted(asked.string()) + "; sleep 5");
    ManualMainQueue inner;
    RetiringQueue queue(inner);
    const EngineHost host{queue, {{"HOME", home.string()}, {"SHELL", shell.string()}}, home, folder.path(), nullptr};
    auto account = AccountStore::preview(AccountStore::Preview::connected);
    const std::size_t before = PipedProcess::runningServers();
    auto model = EngineStatusModel::live(host, *account);
    model->refresh();
    const auto bothAsked = [&] {
        std::ifstream log(asked);
        return std::count(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>(), '\n') == 2;
    };
    for (int turn = 0; turn < 1000 && !bothAsked(); ++turn) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(bothAsked()) << "claude and codex are looked up through the shell";

    model.reset();
    queue.retire();
    for (int turn = 0; turn < 3000 && PipedProcess::runningServers() > before; ++turn)
        std::this_thread::sleep_for(10ms);
    EXPECT_LE(PipedProcess::runningServers(), before) << "the shells have ended";
    EXPECT_EQ(queue.postsAfterRetiring(), 0);
}

} // namespace
} // namespace tovrin
