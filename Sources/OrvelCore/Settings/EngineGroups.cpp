#include "OrvelCore/Settings/EngineGroups.hpp"

#include <algorithm>
#include <array>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"

namespace tovrin {

EngineStatusModel::EngineStatusModel(Load load, FetchCatalog fetchCatalog)
    : m_load(std::move(load))
    , m_fetchCatalog(std::move(fetchCatalog))
    , m_alive(std::make_shared<EngineStatusModel*>(this)) {}

EngineStatusModel::~EngineStatusModel() {
    *m_alive = nullptr; // results of a check still running land nowhere
}

std::unique_ptr<EngineStatusModel> EngineStatusModel::live(const EngineHost& host, AccountStore& account) {
    // The checks' tools belong to the model: they stop, and answer nothing, once it has gone.
    auto runs = std::make_unique<CLIProcess::Owner>();
    auto own = std::make_shared<EngineHost>(host);
    own->owner = runs->claim();
    auto model = std::make_unique<EngineStatusModel>(
        [own, &account](SummaryEngine engine, std::function<void(EngineStatus)> completion) {
            EngineStatus::load(*own, account, true, engine, std::move(completion));
        },
        [own](const std::filesystem::path& codex, std::function<void(std::vector<CodexModel>)> completion) {
            CodexModel::fetchCatalog(*own, codex, std::move(completion));
        });
    model->m_runs = std::move(runs);
    return model;
}

std::optional<EngineStatus> EngineStatusModel::status(SummaryEngine engine) const {
    const auto found = m_statuses.find(engine);
    if (found == m_statuses.end()) return std::nullopt;
    return found->second;
}

void EngineStatusModel::refresh() {
    if (m_checking) return;
    m_checking = true;
    // Both loads run at once; whichever ends second goes on with the catalogue.
    struct Check {
        std::map<SummaryEngine, EngineStatus> statuses;
    };
    auto check = std::make_shared<Check>();
    auto alive = m_alive;
    auto publish = [alive, check](std::vector<CodexModel> catalogue) {
        EngineStatusModel* model = *alive;
        if (!model) return;
        model->m_statuses = check->statuses;
        model->m_codexModels = std::move(catalogue);
        model->m_checking = false;
        model->changed.emit();
    };
    auto loaded = [alive, check, publish](SummaryEngine engine, EngineStatus status) {
        check->statuses[engine] = std::move(status);
        if (check->statuses.size() < 2) return;
        EngineStatusModel* model = *alive;
        if (!model) return;
        const auto& codex = check->statuses[SummaryEngine::codex];
        if (!codex.executable || !model->m_fetchCatalog) {
            publish({});
            return;
        }
        model->m_fetchCatalog(*codex.executable, publish);
    };
    for (const SummaryEngine engine : {SummaryEngine::claude, SummaryEngine::codex})
        m_load(engine, [loaded, engine](EngineStatus status) { loaded(engine, std::move(status)); });
}

namespace EngineGroups {
namespace {

struct ClaudeModel {
    const char* id;
    const char* name;
};
constexpr std::array<ClaudeModel, 4> claudeModels{{
    {"sonnet", "Sonnet"},
    {"opus", "Opus"},
    {"fable", "Fable"},
    {"haiku", "Haiku"},
}};

const CodexModel* catalogueModel(const std::string& slug, const std::vector<CodexModel>& catalogue) {
    if (slug.empty()) return catalogue.empty() ? nullptr : &catalogue.front();
    for (const auto& model : catalogue)
        if (model.slug == slug) return &model;
    return nullptr;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

std::string installName(SummaryEngine engine) { return localizedFormat("Install %@…", {title(engine)}); }
std::string signInName(SummaryEngine engine) { return localizedFormat("Sign In to %@…", {title(engine)}); }
std::string modelMenuName(SummaryEngine engine) { return localizedFormat("%@ model", {title(engine)}); }

std::string statusLabel(SummaryEngine engine, const std::optional<EngineStatus>& status) {
    if (!status) return localized("Checking…");
    if (!status->isAvailable()) return localized("Not installed");
    switch (status->account) {
    case EngineStatus::Account::signedIn: return localized("Signed in");
    case EngineStatus::Account::signedOut: return localized("Signed out");
    case EngineStatus::Account::unknown:
        return localized(status->executable && !EngineStatus::isReady(engine, status->account) ? "Signed out"
                                                                                                : "Installed");
    }
    return {};
}

std::optional<std::string> statusDetail(const std::optional<EngineStatus>& status) {
    if (!status) return std::nullopt;
    if (status->version) return localizedFormat("Version %@", {*status->version});
    if (!status->isAvailable()) return localized("Writes summaries and answers when installed");
    return std::nullopt;
}

StatusControl statusControl(const std::optional<EngineStatus>& status) {
    if (!status) return StatusControl::spinner;
    if (!status->isAvailable()) return StatusControl::install;
    if (status->executable && status->account != EngineStatus::Account::signedIn) return StatusControl::signIn;
    return StatusControl::none;
}

bool showsModelRows(const std::optional<EngineStatus>& status) {
    return status && status->isAvailable();
}

std::string claudeTitle(const RecordingSettings& recording) {
    for (const auto& model : claudeModels)
        if (recording.claudeModel == model.id) return localized(model.name);
    return recording.claudeModel;
}

std::vector<MenuEntry> claudeEntries(const RecordingSettings& recording) {
    std::vector<MenuEntry> entries;
    bool known = false;
    for (const auto& model : claudeModels) {
        const bool ticked = recording.claudeModel == model.id;
        known = known || ticked;
        const std::string title = std::string_view(model.id) == "sonnet"
                                      ? localizedFormat("%@ (default)", {localized(model.name)})
                                      : localized(model.name);
        entries.push_back({.title = title, .value = model.id, .ticked = ticked});
    }
    if (!known)
        entries.push_back({.title = recording.claudeModel, .value = recording.claudeModel, .ticked = true,
                           .dividerBefore = true, .chooses = false});
    return entries;
}

void chooseClaudeModel(SettingsStore& store, const std::string& id) {
    if (store.current().recording.claudeModel == id) return;
    Settings changed = store.current();
    changed.recording.claudeModel = id;
    store.save(changed);
}

std::string codexTitle(const RecordingSettings& recording, const std::vector<CodexModel>& catalogue) {
    if (recording.codexModel.empty()) return localized("Default");
    for (const auto& model : catalogue)
        if (model.slug == recording.codexModel) return model.name;
    return recording.codexModel;
}

std::vector<MenuEntry> codexEntries(const RecordingSettings& recording, const std::vector<CodexModel>& catalogue) {
    const std::string& stored = recording.codexModel;
    std::vector<MenuEntry> entries{{.title = localized("Default"), .value = "", .ticked = stored.empty()}};
    bool known = stored.empty();
    for (std::size_t index = 0; index < catalogue.size(); ++index) {
        const bool ticked = catalogue[index].slug == stored;
        known = known || ticked;
        entries.push_back({.title = catalogue[index].name,
                           .value = catalogue[index].slug,
                           .ticked = ticked,
                           .dividerBefore = index == 0});
    }
    if (!known) entries.push_back({.title = stored, .value = stored, .ticked = true, .dividerBefore = true, .chooses = false});
    return entries;
}

void chooseCodexModel(SettingsStore& store, const std::string& slug, const std::vector<CodexModel>& catalogue) {
    Settings changed = store.current();
    changed.recording.codexModel = slug;
    const CodexModel* model = catalogueModel(slug, catalogue);
    if (model && !model->efforts.empty() && !contains(model->efforts, changed.recording.codexEffort)) {
        changed.recording.codexEffort = model->defaultEffort && contains(model->efforts, *model->defaultEffort)
                                            ? *model->defaultEffort
                                            : model->efforts.front();
    }
    store.save(changed);
}

std::string effortTitle(const std::string& effort) {
    static const std::map<std::string, const char*> titles{{"minimal", "Minimal"}, {"low", "Low"},
                                                           {"medium", "Medium"},   {"high", "High"},
                                                           {"xhigh", "Extra High"}, {"max", "Max"}};
    const auto found = titles.find(effort);
    return found == titles.end() ? effort : localized(found->second);
}

std::vector<std::string> offeredEfforts(const RecordingSettings& recording, const std::vector<CodexModel>& catalogue) {
    const CodexModel* model = catalogueModel(recording.codexModel, catalogue);
    std::vector<std::string> efforts = model && !model->efforts.empty() ? model->efforts
                                                                         : std::vector<std::string>{"low", "medium", "high"};
    if (!contains(efforts, recording.codexEffort)) efforts.push_back(recording.codexEffort);
    return efforts;
}

std::vector<MenuEntry> effortEntries(const RecordingSettings& recording, const std::vector<CodexModel>& catalogue) {
    std::vector<MenuEntry> entries;
    for (const auto& effort : offeredEfforts(recording, catalogue))
        entries.push_back({.title = effortTitle(effort), .value = effort, .ticked = effort == recording.codexEffort});
    return entries;
}

void chooseEffort(SettingsStore& store, const std::string& effort) {
    if (store.current().recording.codexEffort == effort) return;
    Settings changed = store.current();
    changed.recording.codexEffort = effort;
    store.save(changed);
}

} // namespace EngineGroups
} // namespace tovrin
