#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "OrvelCore/SettingsFile/IntegrationSettings.hpp"
#include "OrvelCore/Tasks/TaskTarget.hpp"

namespace tovrin {

// One way a recording's notes or tasks leave the program, as menus offer it and the user
// defaults remember the last one ("handoff.last").
struct HandoffAction {
    enum class Kind { task, mcp, copyEmail, copyMarkdown, copyPrompt, email, claude, chatGPT, claudeCode, codex };

    Kind kind = Kind::copyEmail;
    TaskTarget target = TaskTarget::linear; // for `task`
    std::string server;                     // the MCP server's id, for `mcp`

    static HandoffAction task(TaskTarget target) { return {Kind::task, target, {}}; }
    static HandoffAction mcp(std::string id) { return {Kind::mcp, TaskTarget::linear, std::move(id)}; }
    static HandoffAction of(Kind kind) { return {kind, TaskTarget::linear, {}}; }

    // "linear", "mcp:<id>", "copyEmail"…; none for any other name (letter case counts).
    static std::optional<HandoffAction> fromRawName(std::string_view name);
    std::string rawName() const;
    // What menus and buttons show; `notes` when the action concerns the whole notes.
    std::string title(const IntegrationSettings& integrations, bool notes) const;

    bool operator==(const HandoffAction& other) const;
};

} // namespace tovrin
