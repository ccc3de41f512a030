#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Notes/CodexModel.hpp"
#include "OrvelCore/Notes/EngineStatus.hpp"
#include "OrvelCore/Notes/SummaryEngine.hpp"

namespace tovrin {

class AccountStore;
class SettingsStore;
struct RecordingSettings;

// Whether the claude and codex tools are installed and signed in, and the Codex catalogue,
// checked together; a check asked for while one runs is dropped. Main thread only.
class EngineStatusModel {
public:
    using Load = std::function<void(SummaryEngine engine, std::function<void(EngineStatus)> completion)>;
    using FetchCatalog = std::function<void(const std::filesystem::path& codex,
                                            std::function<void(std::vector<CodexModel>)> completion)>;

    EngineStatusModel(Load load, FetchCatalog fetchCatalog);
    // Asks the tools themselves, with a fresh lookup of each.
    static std::unique_ptr<EngineStatusModel> live(const EngineHost& host, AccountStore& account);
    ~EngineStatusModel();

    void refresh();

    const std::map<SummaryEngine, EngineStatus>& statuses() const { return m_statuses; }
    std::optional<EngineStatus> status(SummaryEngine engine) const;
    const std::vector<CodexModel>& codexModels() const { return m_codexModels; }
    bool checking() const { return m_checking; }

    // After a check published its results.
    Signal<> changed;

private:
    Load m_load;
    FetchCatalog m_fetchCatalog;
    std::map<SummaryEngine, EngineStatus> m_statuses;
    std::vector<CodexModel> m_codexModels;
    bool m_checking = false;
    std::shared_ptr<EngineStatusModel*> m_alive;
    std::unique_ptr<CLIProcess::Owner> m_runs; // a live model's: the tools its checks started
};

// The "Claude Code" and "Codex" groups of the Recording page: each tool's state, and its
// model (and Codex's reasoning effort) for summaries and Ask.
namespace EngineGroups {

// "Checking…", "Not installed", "Signed in", "Signed out" or "Installed". A tool whose answer
// says neither reads as the notes judge it: "Installed" when they use it, else "Signed out".
std::string statusLabel(SummaryEngine engine, const std::optional<EngineStatus>& status);
// "Version %@"; "Writes summaries and answers when installed" for a missing tool; else none.
std::optional<std::string> statusDetail(const std::optional<EngineStatus>& status);
enum class StatusControl { spinner, install, signIn, none };
StatusControl statusControl(const std::optional<EngineStatus>& status);
bool showsModelRows(const std::optional<EngineStatus>& status);
// What a screen reader hears for the controls both groups show alike, each with its tool:
// "Install Claude Code…", "Sign In to Codex…", and the model drop-down "Claude Code model".
std::string installName(SummaryEngine engine);
std::string signInName(SummaryEngine engine);
std::string modelMenuName(SummaryEngine engine);

// One entry of a model or effort menu.
struct MenuEntry {
    std::string title;
    std::string value;
    bool ticked = false;
    bool dividerBefore = false;
    bool chooses = true; // false: the stored value shown as it is, which changes nothing
    bool operator==(const MenuEntry&) const = default;
};

std::string claudeTitle(const RecordingSettings& recording);
std::vector<MenuEntry> claudeEntries(const RecordingSettings& recording);
void chooseClaudeModel(SettingsStore& store, const std::string& id);

std::string codexTitle(const RecordingSettings& recording, const std::vector<CodexModel>& catalogue);
std::vector<MenuEntry> codexEntries(const RecordingSettings& recording, const std::vector<CodexModel>& catalogue);
// Stores the slug (empty: the tool's default) and, when the model cannot reason at the
// stored effort, its own default effort, in one save.
void chooseCodexModel(SettingsStore& store, const std::string& slug, const std::vector<CodexModel>& catalogue);

// "Minimal", "Low", "Medium", "High", "Extra High", "Max"; any other value as it stands.
std::string effortTitle(const std::string& effort);
// The efforts of the chosen model (the first one for the default), else low, medium and
// high; the stored effort is added at the end when the list lacks it.
std::vector<std::string> offeredEfforts(const RecordingSettings& recording, const std::vector<CodexModel>& catalogue);
std::vector<MenuEntry> effortEntries(const RecordingSettings& recording, const std::vector<CodexModel>& catalogue);
void chooseEffort(SettingsStore& store, const std::string& effort);

} // namespace EngineGroups
} // namespace tovrin
