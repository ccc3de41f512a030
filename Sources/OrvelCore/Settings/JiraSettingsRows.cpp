#include "OrvelCore/Settings/JiraSettingsRows.hpp"

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/URLComponents.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Settings/IntegrationTokenText.hpp"
#include "OrvelCore/Tasks/TaskTarget.hpp"

namespace tovrin {

JiraRows::JiraRows(SettingsStore& store, Keychain& keychain, MainQueue& mainQueue, bool preview)
    : m_store(store)
    , m_keychain(keychain)
    , m_mainQueue(mainQueue)
    , m_preview(preview) {}

JiraRows::~JiraRows() { *m_alive = false; }

JiraSettings JiraRows::storedSettings() const { return m_store.current().integrations.jira; }

std::string JiraRows::detail() const {
    if (m_error) return *m_error;
    const auto& jira = m_store.current().integrations.jira;
    if (!m_connected) return localized("Jira Cloud, with your email and an API token");
    std::string host;
    if (const auto site = JiraClient::siteURL(jira.site)) {
        if (const auto parts = URLComponents::parse(*site); parts && parts->host) host = *parts->host;
    }
    if (host.empty()) return jira.email;
    return jira.email.empty() ? host : host + " \u00b7 " + jira.email;
}

std::string JiraRows::projectMenuTitle() const {
    const auto& jira = m_store.current().integrations.jira;
    if (jira.projectName.empty()) return localized("Choose a Project");
    return jira.projectKey + " \u00b7 " + jira.projectName;
}

std::string JiraRows::typeMenuTitle() const {
    const auto& jira = m_store.current().integrations.jira;
    return jira.issueTypeName.empty() ? localized("Issue Type") : jira.issueTypeName;
}

void JiraRows::refresh() {
    const auto& integrations = m_store.current().integrations;
    if (m_preview) {
        m_connected = TaskTargets::isConfigured(TaskTarget::jira, integrations);
        changed.emit();
        return;
    }
    m_connected = TaskTokens::read(m_keychain, TaskTarget::jira).has_value() && !integrations.jira.site.empty();
    changed.emit();
    if (m_connected) reload();
}

std::optional<JiraClient> JiraRows::makeClient() const {
    const auto token = TaskTokens::read(m_keychain, TaskTarget::jira);
    if (!token) return std::nullopt;
    const auto& jira = m_store.current().integrations.jira;
    // A stored site that is no address gets one that fails before sending: the token goes nowhere.
    return JiraClient(JiraClient::siteURL(jira.site).value_or(std::string(JiraClient::placeholderSite)), jira.email,
                      *token);
}

void JiraRows::fail(std::exception_ptr error) {
    m_error = userMessageOf(error);
    changed.emit();
}

void JiraRows::reload() {
    auto client = makeClient();
    if (!client) return;
    const std::string projectID = m_store.current().integrations.jira.projectID;
    m_work.post([this, alive = m_alive, generation = m_generation, client = std::move(*client), projectID] {
        std::vector<JiraClient::Project> projects;
        std::optional<std::vector<JiraClient::IssueType>> types;
        std::exception_ptr error;
        try {
            projects = client.projects();
            if (!projectID.empty()) types = client.issueTypes(projectID);
        } catch (...) {
            error = std::current_exception();
        }
        m_mainQueue.post([=, this, projects = std::move(projects), types = std::move(types)] {
            if (!*alive || generation != m_generation) return;
            if (!projects.empty() || !error) m_projects = projects;
            // The types are of the project asked for; another chosen meanwhile keeps its own.
            if (types && m_store.current().integrations.jira.projectID == projectID) m_types = *types;
            if (error) return fail(error);
            changed.emit();
        });
    });
}

void JiraRows::loadIssueTypes(const std::string& projectID, bool chooseDefaults) {
    auto client = makeClient();
    if (!client) return;
    m_work.post([this, alive = m_alive, generation = m_generation, client = std::move(*client), projectID,
                 chooseDefaults] {
        std::vector<JiraClient::IssueType> types;
        std::exception_ptr error;
        try {
            types = client.issueTypes(projectID);
        } catch (...) {
            error = std::current_exception();
        }
        m_mainQueue.post([=, this, types = std::move(types)] {
            if (!*alive || generation != m_generation) return;
            // A late answer for a project that is no longer the chosen one changes nothing.
            if (m_store.current().integrations.jira.projectID != projectID) return;
            if (error) return fail(error);
            m_types = types;
            if (chooseDefaults) {
                const auto [task, bug] = JiraClient::defaultTypes(types);
                Settings settings = m_store.current();
                auto& jira = settings.integrations.jira;
                jira.issueTypeID = task ? task->id : "";
                jira.issueTypeName = task ? task->name : "";
                jira.bugTypeID = bug ? bug->id : "";
                m_store.save(settings);
            }
            changed.emit();
        });
    });
}

void JiraRows::chooseProject(const JiraClient::Project& project) {
    Settings settings = m_store.current();
    auto& jira = settings.integrations.jira;
    jira.projectID = project.id;
    jira.projectKey = project.key;
    jira.projectName = project.name;
    jira.issueTypeID.clear();
    jira.issueTypeName.clear();
    jira.bugTypeID.clear();
    m_store.save(settings);
    m_types.clear();
    changed.emit();
    loadIssueTypes(project.id, true);
}

void JiraRows::chooseIssueType(const JiraClient::IssueType& type) {
    Settings settings = m_store.current();
    settings.integrations.jira.issueTypeID = type.id;
    settings.integrations.jira.issueTypeName = type.name;
    m_store.save(settings);
    changed.emit();
}

void JiraRows::disconnect() {
    TaskTokens::remove(m_keychain, TaskTarget::jira);
    Settings settings = m_store.current();
    auto& jira = settings.integrations.jira;
    jira.projectID.clear();
    jira.projectKey.clear();
    jira.projectName.clear();
    jira.issueTypeID.clear();
    jira.issueTypeName.clear();
    jira.bugTypeID.clear();
    m_store.save(settings);
    ++m_generation;
    m_connected = false;
    m_projects.clear();
    m_types.clear();
    m_error.reset();
    changed.emit();
}

void JiraRows::setConnecting(bool connecting) {
    m_connecting = connecting;
    changed.emit();
}

void JiraRows::didConnect(const std::string& site, const std::string& email, const std::string& token,
                          std::vector<JiraClient::Project> projects) {
    TaskTokens::save(m_keychain, token, TaskTarget::jira); // a refusal goes back to the sheet
    Settings settings = m_store.current();
    settings.integrations.jira.site = site;
    settings.integrations.jira.email = email;
    m_store.save(settings);
    m_projects = std::move(projects);
    m_connected = true;
    m_error.reset();
    const std::string stored = m_store.current().integrations.jira.projectID;
    if (m_projects.size() == 1 && m_projects.front().id != stored) return chooseProject(m_projects.front());
    if (m_projects.size() > 1 && stored.empty()) return chooseProject(m_projects.front());
    changed.emit();
    if (!stored.empty()) loadIssueTypes(stored, false);
}

JiraConnectSheet::JiraConnectSheet(std::string typedSite, std::string typedEmail, MainQueue& mainQueue,
                                   Connected connected, std::function<void()> dismiss)
    : site(std::move(typedSite))
    , email(std::move(typedEmail))
    , m_mainQueue(mainQueue)
    , m_connected(std::move(connected))
    , m_dismiss(std::move(dismiss)) {}

JiraConnectSheet::~JiraConnectSheet() { *m_alive = false; }

std::string JiraConnectSheet::connectTitle() const { return localized(m_checking ? "Checking\u2026" : "Connect"); }

bool JiraConnectSheet::canConnect() const {
    return JiraClient::siteURL(site).has_value() && email.find('@') != std::string::npos &&
           !trimmedSpacesAndTabs(token).empty() && !m_checking;
}

void JiraConnectSheet::connect() {
    if (!canConnect()) return;
    const auto address = JiraClient::siteURL(site);
    if (!address) return;
    const std::string typedEmail = trimmedSpacesAndTabs(email);
    const std::string typedToken = trimmed(token);
    m_checking = true;
    m_status.reset();
    changed.emit();
    m_work.post([this, alive = m_alive, address = *address, typedEmail, typedToken] {
        std::vector<JiraClient::Project> projects;
        std::exception_ptr error;
        try {
            const JiraClient client(address, typedEmail, typedToken);
            client.myself();
            projects = client.projects();
        } catch (...) {
            error = std::current_exception();
        }
        m_mainQueue.post([=, this, projects = std::move(projects)]() mutable {
            if (!*alive) return;
            if (!error) {
                try {
                    if (m_connected) m_connected(address, typedEmail, typedToken, std::move(projects));
                } catch (...) {
                    error = std::current_exception();
                }
            }
            m_checking = false;
            if (error) {
                m_status = tokenErrorMessage(error, "Jira");
                changed.emit();
                return;
            }
            changed.emit();
            if (m_dismiss) m_dismiss();
        });
    });
}

} // namespace tovrin
