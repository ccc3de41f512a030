#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/SettingsFile/MCPServerConfig.hpp"
#include "OrvelCore/Tasks/MCPClient.hpp"

namespace tovrin {

// The values of one handed-off task that an MCP tool's arguments can take.
struct MCPTaskValues {
    std::string title;
    std::string description; // the draft's Markdown
    std::string link;
    std::optional<double> time;
    std::string recording;
    std::optional<std::filesystem::path> evidence; // the card's file
    std::optional<std::string> evidencePNG;        // the card's bytes
    std::optional<std::string> createdID;          // set by the create flow before the attach call

    // The arguments object of one call: each mapped input that has a value, converted to the
    // JSON type the listed tool declares for it (text when the tool was not listed).
    Json arguments(const std::map<std::string, MCPField>& fields, const std::optional<MCPTool>& tool) const;

    // A non-empty text as a value of the JSON type `type`.
    static Json convert(const std::string& text, std::string_view type);
};

namespace MCPSuggestions {

// The default source of one input of a create tool (`forAttach` false) or an attach tool.
MCPField suggestion(const MCPTool::Input& input, bool forAttach);
// The default mapping of every input of the tool.
std::map<std::string, MCPField> suggested(const MCPTool& tool, bool forAttach);
// The first tool that reads like one that creates a task.
std::optional<MCPTool> createTool(const std::vector<MCPTool>& tools);
// The first tool whose name holds "attach" or "upload".
std::optional<MCPTool> attachTool(const std::vector<MCPTool>& tools);

} // namespace MCPSuggestions
} // namespace tovrin
