#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Platform/Keychain.hpp"
#include "OrvelCore/Tasks/TaskSystem.hpp"

namespace tovrin {

// Linear's GraphQL API with a personal API key (sent as the Authorization header as it
// is). Calls block: run them off the main thread. Failures are TaskTargetError.
class LinearClient {
public:
    struct Team {
        std::string id;
        std::string name;
        std::string key;
        bool operator==(const Team&) const = default;
    };

    explicit LinearClient(std::string key) : m_key(std::move(key)) {}

    // "https://api.linear.app/graphql", or TOVRIN_LINEAR_URL for a loopback test server.
    static std::string endpoint();

    // The answer's "data"; the first error of its "errors" list decides a failure.
    Json graphQL(const std::string& query, const Json& variables) const;
    // The request body of an exchange: {"query", "variables"} with sorted keys.
    static std::string requestBody(const std::string& query, const Json& variables);
    std::vector<Team> teams() const;
    // Uploads a PNG and returns the address Linear serves it at.
    std::string upload(std::string_view png, const std::string& name) const;
    static CreatedTask createdTask(const Json& data);

    static constexpr const char* teamsQuery = "query { teams(first: 50) { nodes { id name key } } }";
    static constexpr const char* uploadQuery =
        "mutation($type: String!, $name: String!, $size: Int!) { fileUpload(contentType: $type, filename: $name, "
        "size: $size) { success uploadFile { uploadUrl assetUrl headers { key value } } } }";
    static constexpr const char* issueQuery =
        "mutation($input: IssueCreateInput!) { issueCreate(input: $input) { success issue { identifier url } } }";

    // The key in the keyring ("com.kelvane.tovrin.linear", account "linear").
    static std::optional<std::string> storedKey(Keychain& keychain);
    static void storeKey(Keychain& keychain, std::string_view key); // throws KeychainError
    static void deleteStoredKey(Keychain& keychain);

private:
    std::string m_key;
};

// Creates Linear issues in one team.
class LinearSystem final : public TaskSystem {
public:
    LinearSystem(LinearClient client, std::string team) : m_client(std::move(client)), m_team(std::move(team)) {}
    CreatedTask create(const TaskDraft& draft) override;

private:
    LinearClient m_client;
    std::string m_team;
};

} // namespace tovrin
