#pragma once

#include <map>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/RawValues.hpp"

namespace tovrin {

// How one argument of an MCP server's tool is filled from a handed-off task.
struct MCPField {
    enum class Source {
        skip,
        title,
        description,
        link,
        time,
        recording,
        fixed,
        evidenceBase64,
        evidenceFilename,
        evidenceMime,
        evidencePath,
        createdID,
    };

    Source source = Source::skip;
    std::string value; // the fixed text; only `fixed` uses it

    // The localised label of a choice, as the server editor offers it.
    static std::string label(Source source);

    // Both keys are required.
    static MCPField fromJson(const Json& object);
    Json toJson() const;
    bool operator==(const MCPField&) const = default;
};

template <>
struct RawValues<MCPField::Source> {
    static constexpr std::array cases{
        std::pair{MCPField::Source::skip, std::string_view("skip")},
        std::pair{MCPField::Source::title, std::string_view("title")},
        std::pair{MCPField::Source::description, std::string_view("description")},
        std::pair{MCPField::Source::link, std::string_view("link")},
        std::pair{MCPField::Source::time, std::string_view("time")},
        std::pair{MCPField::Source::recording, std::string_view("recording")},
        std::pair{MCPField::Source::fixed, std::string_view("fixed")},
        std::pair{MCPField::Source::evidenceBase64, std::string_view("evidenceBase64")},
        std::pair{MCPField::Source::evidenceFilename, std::string_view("evidenceFilename")},
        std::pair{MCPField::Source::evidenceMime, std::string_view("evidenceMime")},
        std::pair{MCPField::Source::evidencePath, std::string_view("evidencePath")},
        std::pair{MCPField::Source::createdID, std::string_view("createdID")},
    };
};

// One MCP server the user set up to receive tasks: how to reach it, which tool creates a
// task and how its arguments are filled. Header values and environment secrets live in the
// keyring under `id`, never here: `headerNames` lists the headers, and an environment entry
// with an empty value is filled from the keyring when the command starts.
struct MCPServerConfig {
    enum class Transport { http, stdio };

    std::string id;           // a fresh UUID when the file has none
    std::string name = "MCP";
    Transport transport = Transport::http;
    std::string url;
    std::vector<std::string> headerNames;
    std::string command;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    std::string createTool;
    std::map<std::string, MCPField> createFields;
    std::string attachTool;
    std::map<std::string, MCPField> attachFields;
    std::string linkPattern;

    // A new entry with a fresh id.
    static MCPServerConfig make(std::string name);

    // Whether the server can create tasks: a create tool, and a command (stdio) or a URL
    // with a scheme (http). Texts are not trimmed.
    bool isReady() const;
    // The one-line address: the command line (stdio), or the URL's host, else the URL text.
    std::string address() const;

    // Every key may be missing; a present key of the wrong type fails the entry.
    static MCPServerConfig fromJson(const Json& object);
    // Writes all thirteen keys, empty ones included.
    Json toJson() const;
    bool operator==(const MCPServerConfig&) const = default;
};

template <>
struct RawValues<MCPServerConfig::Transport> {
    static constexpr std::array cases{
        std::pair{MCPServerConfig::Transport::http, std::string_view("http")},
        std::pair{MCPServerConfig::Transport::stdio, std::string_view("stdio")},
    };
};

} // namespace tovrin
