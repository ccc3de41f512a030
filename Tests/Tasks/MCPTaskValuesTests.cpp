#include "OrvelCore/Tasks/MCPTaskValues.hpp"

#include <gtest/gtest.h>

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Tasks/MCPTaskCreation.hpp"

namespace tovrin {
namespace {

MCPTool toolWith(std::vector<std::pair<std::string, std::string>> inputs) {
    MCPTool tool;
    tool.name = "create_task";
    for (auto& [name, type] : inputs) tool.inputs.push_back({name, type, "", {}, false});
    return tool;
}

TEST(MCPTaskValues, convertsFixedValuesToTheDeclaredType) {
    struct Case {
        const char* text;
        const char* type;
        Json expected;
    };
    const Case cases[] = {
        {"3", "integer", 3},
        {"high", "integer", "high"},
        {" 3", "integer", " 3"},
        {"99999999999999999999", "integer", "99999999999999999999"},
        {"2.5", "number", 2.5},
        {"2,5", "number", "2,5"},
        {"Yes", "boolean", true},
        {"s\u00ED", "boolean", true},
        {"maybe", "boolean", false},
        {"0", "boolean", false},
        {"[1, 2]", "array", json::parse("[1, 2]")},
        {"[1, 2", "array", json::parse(R"(["[1", "2"])")},
        {"a, b,,c", "array", json::parse(R"(["a", "b", "c"])")},
        {R"({"k": 1})", "object", json::parse(R"({"k": 1})")},
        {"plain", "object", "plain"},
        {"3", "string", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " as " + c.type);
        EXPECT_EQ(MCPTaskValues::convert(c.text, c.type), c.expected);
    }
}

TEST(MCPTaskValues, argumentsTakeEachMappedSourceAndLeaveOutWhatIsMissing) {
    MCPTaskValues values;
    values.title = "Ship it";
    values.link = "tovrin://recordings/open?id=r&t=75";
    values.time = 3725.9;
    values.recording = "Weekly";
    const std::map<std::string, MCPField> fields = {
        {"title", {MCPField::Source::title, ""}},
        {"when", {MCPField::Source::time, ""}},
        {"priority", {MCPField::Source::fixed, "3"}},
        {"empty", {MCPField::Source::fixed, ""}},
        {"skipped", {MCPField::Source::skip, "x"}},
        {"file", {MCPField::Source::evidenceFilename, ""}},
        {"mime", {MCPField::Source::evidenceMime, ""}},
        {"parent", {MCPField::Source::createdID, ""}},
        {"url", {MCPField::Source::link, ""}},
    };
    EXPECT_EQ(values.arguments(fields, toolWith({{"priority", "integer"}})), json::parse(R"({
        "title": "Ship it", "when": "1:02:05", "priority": 3, "file": "evidence.png",
        "url": "tovrin://recordings/open?id=r&t=75"})"));
    EXPECT_EQ(values.arguments(fields, std::nullopt)["priority"], "3");
    values.evidencePNG = std::string("\x89PNG", 4);
    values.evidence = "/rec/evidence/01 Ship.png";
    values.createdID = "T-9";
    const Json attach = values.arguments({{"data", {MCPField::Source::evidenceBase64, ""}},
                                          {"mime", {MCPField::Source::evidenceMime, ""}},
                                          {"path", {MCPField::Source::evidencePath, ""}},
                                          {"name", {MCPField::Source::evidenceFilename, ""}},
                                          {"id", {MCPField::Source::createdID, ""}}},
                                         std::nullopt);
    EXPECT_EQ(attach, json::parse(R"({"data": "iVBORw==", "mime": "image/png", "path": "/rec/evidence/01 Ship.png",
                                      "name": "01 Ship.png", "id": "T-9"})"));
}

TEST(MCPSuggestions, mapInputsByTheirNames) {
    struct Case {
        const char* name;
        bool forAttach;
        bool required;
        MCPField::Source expected;
    };
    using enum MCPField::Source;
    const Case cases[] = {
        {"name", false, false, title},       {"issue_title", false, false, title},   {"body", false, false, description},
        {"web_link", false, false, link},    {"username", false, true, fixed},       {"username", false, false, skip},
        {"content_type", true, false, evidenceBase64}, {"filename", true, false, evidenceFilename},
        {"mime", true, false, evidenceMime}, {"id", true, false, createdID},          {"file", true, false, evidencePath},
        {"identifier", true, true, fixed},   {"identifier", true, false, skip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MCPSuggestions::suggestion({c.name, "string", "", {}, c.required}, c.forAttach).source, c.expected);
    }
    MCPTool listTasks{"list_tasks", "", {}};
    MCPTool createIssue{"create_issue", "", {}};
    MCPTool addTask{"add_task", "", {}};
    MCPTool upload{"Upload_File", "", {}};
    EXPECT_EQ(MCPSuggestions::createTool({listTasks, createIssue, addTask})->name, "create_issue");
    EXPECT_EQ(MCPSuggestions::attachTool({listTasks, upload})->name, "Upload_File");
    EXPECT_FALSE(MCPSuggestions::createTool({listTasks, {"add_comment", "", {}}}));
}

TEST(MCPTaskCreation, linksFromThePatternFillTheirPlaceholdersEncoded) {
    EXPECT_EQ(MCPTaskCreation::linkFromPattern("https://t.example/browse/{identifier}", "1", "ENG 12"),
              "https://t.example/browse/ENG%2012");
    EXPECT_EQ(MCPTaskCreation::linkFromPattern("https://t.example/{identifier}", "1", std::nullopt), std::nullopt);
    EXPECT_EQ(MCPTaskCreation::linkFromPattern("https://t.example/board", std::nullopt, std::nullopt),
              "https://t.example/board");
}

} // namespace
} // namespace tovrin
