#include "OrvelCore/Tasks/TaskTarget.hpp"

#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Tasks/AsanaClient.hpp"
#include "OrvelCore/Tasks/JiraClient.hpp"
#include "OrvelCore/Tasks/LinearClient.hpp"
#include "OrvelCore/Tasks/NotionClient.hpp"
#include "OrvelCore/Tasks/TaskTargetError.hpp"

namespace tovrin {

namespace TaskTargets {

std::string_view title(TaskTarget target) {
    switch (target) {
    case TaskTarget::linear: return "Linear";
    case TaskTarget::jira: return "Jira";
    case TaskTarget::asana: return "Asana";
    case TaskTarget::notion: return "Notion";
    }
    return {};
}

std::string keychainService(TaskTarget target) {
    return Keychain::serviceName(rawValue(target));
}

std::string_view keychainAccount(TaskTarget target) {
    return target == TaskTarget::linear ? "linear" : "token";
}

std::string keychainLabel(TaskTarget target) {
    return "Tovrin " + std::string(title(target)) + (target == TaskTarget::linear ? " key" : " token");
}

bool isConfigured(TaskTarget target, const IntegrationSettings& settings) {
    switch (target) {
    case TaskTarget::linear: return !settings.linearTeamID.empty();
    case TaskTarget::jira:
        return !settings.jira.site.empty() && !settings.jira.email.empty() && !settings.jira.projectID.empty() &&
               !settings.jira.issueTypeID.empty();
    case TaskTarget::asana: return !settings.asana.projectID.empty();
    case TaskTarget::notion: return !settings.notion.databaseID.empty() && !settings.notion.titleProperty.empty();
    }
    return false;
}

std::optional<std::string> destination(TaskTarget target, const IntegrationSettings& settings) {
    std::string name;
    switch (target) {
    case TaskTarget::linear: name = settings.linearTeamName; break;
    case TaskTarget::jira: name = settings.jira.projectKey.empty() ? settings.jira.projectName : settings.jira.projectKey; break;
    case TaskTarget::asana: name = settings.asana.projectName; break;
    case TaskTarget::notion: name = settings.notion.databaseName; break;
    }
    if (name.empty()) return std::nullopt;
    return name;
}

std::optional<std::string> token(TaskTarget target, Keychain& keychain) {
    return TaskTokens::read(keychain, target);
}

std::unique_ptr<TaskSystem> system(TaskTarget target, const IntegrationSettings& settings, Keychain& keychain) {
    const auto stored = token(target, keychain);
    if (!isConfigured(target, settings) || !stored) throw TaskTargetError::notConnected(std::string(title(target)));
    switch (target) {
    case TaskTarget::linear: return std::make_unique<LinearSystem>(LinearClient(*stored), settings.linearTeamID);
    case TaskTarget::jira: {
        const std::string site = JiraClient::siteURL(settings.jira.site).value_or(std::string(JiraClient::placeholderSite));
        return std::make_unique<JiraSystem>(JiraClient(site, settings.jira.email, *stored), settings.jira);
    }
    case TaskTarget::asana: return std::make_unique<AsanaSystem>(AsanaClient(*stored), settings.asana);
    case TaskTarget::notion: return std::make_unique<NotionSystem>(NotionClient(*stored), settings.notion);
    }
    throw TaskTargetError::notConnected(std::string(title(target)));
}

} // namespace TaskTargets

namespace TaskTokens {

void save(Keychain& keychain, std::string_view token, TaskTarget target) {
    const std::string service = TaskTargets::keychainService(target);
    const std::string_view account = TaskTargets::keychainAccount(target);
    // The new token first: a refused write leaves the old one in place.
    keychain.write(service, account, token, TaskTargets::keychainLabel(target));
    // Then any other item of the service (another version may have used another account).
    try {
        for (const auto& [other, value] : keychain.readAll(service)) {
            if (other != account) keychain.remove(service, other);
        }
    } catch (const KeychainError&) {
        // The new token is stored and is what reading finds first.
    }
}

std::optional<std::string> read(Keychain& keychain, TaskTarget target) {
    try {
        const std::string service = TaskTargets::keychainService(target);
        // Found by the service alone: our own account first, else any item of the service.
        auto value = keychain.read(service, TaskTargets::keychainAccount(target));
        if (!value) {
            const auto all = keychain.readAll(service);
            if (!all.empty()) value = all.begin()->second;
        }
        if (!value || !Unicode::isValidUTF8(*value)) return std::nullopt;
        return value;
    } catch (const KeychainError&) {
        return std::nullopt;
    }
}

void remove(Keychain& keychain, TaskTarget target) {
    try {
        keychain.removeAll(TaskTargets::keychainService(target));
    } catch (const KeychainError&) {
        // Not reported: a token that stays is found again at the next connect.
    }
}

} // namespace TaskTokens
} // namespace tovrin
