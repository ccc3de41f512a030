#include "OrvelCore/Settings/AsanaSettingsRows.hpp"

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Settings/IntegrationTokenText.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Tasks/TaskTarget.hpp"

namespace tovrin {

AsanaRows::AsanaRows(SettingsStore& store, Keychain& keychain, MainQueue& mainQueue, bool preview)
    : m_store(store)
    , m_keychain(keychain)
    , m_mainQueue(mainQueue)
    , m_preview(preview) {}

AsanaRows::~AsanaRows() { *m_alive = false; }

std::string AsanaRows::detail() const {
    if (m_error) return *m_error;
    if (!m_connected) return localized("A personal access token");
    const auto& asana = m_store.current().integrations.asana;
    std::string text;
    for (const std::string* part : {&asana.user, &asana.workspaceName})
        if (!part->empty()) text += (text.empty() ? "" : " \u00b7 ") + *part;
    return text.empty() ? localized("Connected") : text;
}

std::string AsanaRows::connectTitle() const { return localized(m_checking ? "Checking\u2026" : "Connect"); }

bool AsanaRows::canPressConnect() const { return !trimmedSpacesAndTabs(m_key).empty() && !m_checking; }

std::string AsanaRows::workspaceMenuTitle() const {
    const auto& name = m_store.current().integrations.asana.workspaceName;
    return name.empty() ? localized("Workspace") : name;
}

std::string AsanaRows::projectMenuTitle() const {
    const auto& name = m_store.current().integrations.asana.projectName;
    return name.empty() ? localized("Choose a Project") : name;
}

std::string AsanaRows::sectionMenuTitle() const {
    const auto& name = m_store.current().integrations.asana.sectionName;
    return name.empty() ? localized("No Section") : name;
}

void AsanaRows::setKey(std::string key) {
    m_key = std::move(key); // the field shows it already: nothing to redraw
}

template <typename Result>
void AsanaRows::ask(std::function<Result(const AsanaClient&)> request, std::function<void(Result)> done) {
    const auto token = TaskTokens::read(m_keychain, TaskTarget::asana);
    if (!token) return;
    m_work.post([this, alive = m_alive, generation = m_generation, client = AsanaClient(*token),
                 request = std::move(request), done = std::move(done)] {
        std::optional<Result> result;
        std::exception_ptr error;
        try {
            result = request(client);
        } catch (...) {
            error = std::current_exception();
        }
        m_mainQueue.post([this, alive, generation, result = std::move(result), error, done] {
            if (!*alive || generation != m_generation) return;
            if (error) return fail(error);
            done(*result);
        });
    });
}

void AsanaRows::fail(const std::exception_ptr& error) {
    m_error = userMessageOf(error);
    changed.emit();
}

void AsanaRows::refresh() {
    if (m_preview) {
        m_connected = !m_store.current().integrations.asana.projectID.empty();
        changed.emit();
        return;
    }
    m_connected = TaskTokens::read(m_keychain, TaskTarget::asana).has_value();
    changed.emit();
    if (m_connected) reload();
}

void AsanaRows::reload() {
    using Me = std::pair<std::string, std::vector<Item>>;
    ask<Me>([](const AsanaClient& client) { return client.me(); },
            [this](Me me) {
                m_workspaces = std::move(me.second);
                changed.emit();
                // The stored choices are read as each answer arrives: a choice made meanwhile counts.
                const auto& asana = m_store.current().integrations.asana;
                if (!asana.workspaceID.empty())
                    loadProjects(asana.workspaceID);
                else if (!asana.projectID.empty())
                    loadSections(asana.projectID);
            });
}

void AsanaRows::loadProjects(const std::string& workspaceID) {
    ask<std::vector<Item>>([workspaceID](const AsanaClient& client) { return client.projects(workspaceID); },
                           [this, workspaceID](std::vector<Item> projects) {
                               // Another workspace chosen meanwhile keeps its own list.
                               if (m_store.current().integrations.asana.workspaceID != workspaceID) return;
                               m_projects = std::move(projects);
                               changed.emit();
                               const std::string projectID = m_store.current().integrations.asana.projectID;
                               if (!projectID.empty()) loadSections(projectID);
                           });
}

void AsanaRows::loadSections(const std::string& projectID) {
    ask<std::vector<Item>>([projectID](const AsanaClient& client) { return client.sections(projectID); },
                           [this, projectID](std::vector<Item> sections) {
                               if (m_store.current().integrations.asana.projectID != projectID) return;
                               m_sections = std::move(sections);
                               changed.emit();
                           });
}

void AsanaRows::connect() {
    const std::string token = trimmed(m_key);
    if (token.empty() || m_checking) return;
    m_checking = true;
    m_error.reset();
    changed.emit();
    m_work.post([this, alive = m_alive, token] {
        std::pair<std::string, std::vector<Item>> me;
        std::exception_ptr error;
        try {
            me = AsanaClient(token).me();
        } catch (...) {
            error = std::current_exception();
        }
        m_mainQueue.post([this, alive, token, me = std::move(me), error]() mutable {
            if (!*alive) return;
            m_checking = false;
            if (auto failure = keepCheckedToken(m_keychain, token, TaskTarget::asana, error, "Asana")) {
                m_error = std::move(failure);
                changed.emit();
                return;
            }
            ++m_generation; // answers for an earlier token are of no use now
            m_key.clear();
            m_workspaces = std::move(me.second);
            m_connected = true;
            Settings settings = m_store.current();
            settings.integrations.asana.user = me.first;
            m_store.save(settings);
            const std::string stored = m_store.current().integrations.asana.workspaceID;
            const Item* picked = nullptr;
            for (const auto& workspace : m_workspaces)
                if (workspace.id == stored) {
                    picked = &workspace;
                    break;
                }
            if (!picked && !m_workspaces.empty()) picked = &m_workspaces.front();
            changed.emit();
            if (!picked) return;
            if (picked->id != stored) return chooseWorkspace(Item(*picked));
            loadProjects(stored);
        });
    });
}

void AsanaRows::chooseWorkspace(const Item& workspace) {
    Settings settings = m_store.current();
    auto& asana = settings.integrations.asana;
    asana.workspaceID = workspace.id;
    asana.workspaceName = workspace.name;
    asana.projectID.clear();
    asana.projectName.clear();
    asana.sectionID.clear();
    asana.sectionName.clear();
    m_store.save(settings);
    m_projects.clear();
    m_sections.clear();
    changed.emit();
    loadProjects(workspace.id);
}

void AsanaRows::chooseProject(const Item& project) {
    Settings settings = m_store.current();
    auto& asana = settings.integrations.asana;
    asana.projectID = project.id;
    asana.projectName = project.name;
    asana.sectionID.clear();
    asana.sectionName.clear();
    m_store.save(settings);
    m_sections.clear();
    changed.emit();
    loadSections(project.id);
}

void AsanaRows::chooseSection(const Item& section) {
    Settings settings = m_store.current();
    settings.integrations.asana.sectionID = section.id;
    settings.integrations.asana.sectionName = section.name;
    m_store.save(settings);
    changed.emit();
}

void AsanaRows::clearSection() {
    chooseSection(Item{});
}

void AsanaRows::disconnect() {
    TaskTokens::remove(m_keychain, TaskTarget::asana);
    Settings settings = m_store.current();
    const Json others = settings.integrations.asana.otherKeys;
    settings.integrations.asana = AsanaSettings{};
    settings.integrations.asana.otherKeys = others;
    m_store.save(settings);
    ++m_generation;
    m_connected = false;
    m_workspaces.clear();
    m_projects.clear();
    m_sections.clear();
    m_error.reset();
    changed.emit();
}

} // namespace tovrin
