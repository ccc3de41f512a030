#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Foundation/JsonDecoding.hpp"

namespace tovrin {

// The "team" section of settings.json: where this computer shares recordings and as whom,
// through an own S3-compatible bucket or a hosted workspace. Secrets never live here.
struct TeamSettings {
    std::string endpoint;
    std::string region;
    std::string bucket;
    std::string prefix = "orvel";
    std::string memberName;
    bool uploadAll = false;
    bool uploadAllOptIn = true; // marker: a file written by this version has decided `uploadAll`
    std::string service;
    std::string workspaceID;
    std::string workspaceName;
    std::string hostedMemberName;
    std::string memberSlug;
    std::string role;
    bool joinLinks = false;
    bool plans = false;

    // The member name teammates see: the trimmed hosted member name inside a hosted
    // workspace, else the trimmed member name, else the trimmed full name of the computer's
    // user account (`accountName`); none when all are blank.
    std::optional<std::string> effectiveMemberName(const std::optional<std::string>& accountName) const;

    static TeamSettings fromJson(const Json& object);
    Json toJson() const;
    // Strings compare by canonical equivalence.
    bool operator==(const TeamSettings& other) const;
};

} // namespace tovrin
