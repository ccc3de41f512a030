#include "OrvelCore/HandoffActions/HandoffAction.hpp"

#include <array>
#include <utility>

#include "OrvelCore/Foundation/Localization.hpp"

namespace tovrin {
namespace {

using Kind = HandoffAction::Kind;

constexpr std::array plainNames{
    std::pair{Kind::copyEmail, std::string_view("copyEmail")},   std::pair{Kind::copyMarkdown, std::string_view("copyMarkdown")},
    std::pair{Kind::copyPrompt, std::string_view("copyPrompt")}, std::pair{Kind::email, std::string_view("email")},
    std::pair{Kind::claude, std::string_view("claude")},         std::pair{Kind::chatGPT, std::string_view("chatGPT")},
    std::pair{Kind::claudeCode, std::string_view("claudeCode")}, std::pair{Kind::codex, std::string_view("codex")},
};

constexpr std::string_view mcpPrefix = "mcp:";

} // namespace

std::optional<HandoffAction> HandoffAction::fromRawName(std::string_view name) {
    if (name.starts_with(mcpPrefix)) return mcp(std::string(name.substr(mcpPrefix.size())));
    for (const auto& [kind, raw] : plainNames) {
        if (raw == name) return of(kind);
    }
    if (const auto target = fromRawValue<TaskTarget>(name)) return task(*target);
    return std::nullopt;
}

std::string HandoffAction::rawName() const {
    if (kind == Kind::mcp) return std::string(mcpPrefix) + server;
    if (kind == Kind::task) return std::string(rawValue(target));
    for (const auto& [candidate, raw] : plainNames) {
        if (candidate == kind) return std::string(raw);
    }
    return "copyEmail";
}

std::string HandoffAction::title(const IntegrationSettings& integrations, bool notes) const {
    switch (kind) {
    case Kind::task: return localizedFormat("Send to %@", {TaskTargets::title(target)});
    case Kind::mcp: {
        std::string name = "MCP";
        for (const MCPServerConfig& config : integrations.mcpServers) {
            if (config.id == server) {
                name = config.name;
                break;
            }
        }
        return localizedFormat("Send to %@", {name});
    }
    case Kind::copyEmail: return localized(notes ? "Copy Notes" : "Copy for Email");
    case Kind::copyMarkdown: return localized("Copy as Markdown");
    case Kind::copyPrompt: return localized("Copy as Prompt");
    case Kind::email: return localized("Email\u2026");
    case Kind::claude: return localized("Open in Claude");
    case Kind::chatGPT: return localized("Open in ChatGPT");
    case Kind::claudeCode: return "Claude Code";
    case Kind::codex: return "Codex";
    }
    return {};
}

bool HandoffAction::operator==(const HandoffAction& other) const {
    if (kind != other.kind) return false;
    if (kind == Kind::task) return target == other.target;
    if (kind == Kind::mcp) return server == other.server;
    return true;
}

} // namespace tovrin
