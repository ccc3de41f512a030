#pragma once

#include <optional>
#include <string>
#include <string_view>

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
    // The short random ending of this member's folder in an own bucket, made when the member
    // first shares and kept from then on, so that two members whose names slug alike never
    // write into one folder. Empty until then.
    std::string folderSuffix;

    // The member name teammates see: the trimmed hosted member name inside a hosted
    // workspace, else the trimmed member name, else the trimmed full name of the computer's
    // user account (`accountName`); none when all are blank.
    std::optional<std::string> effectiveMemberName(const std::optional<std::string>& accountName) const;

    // The hosted team service's address: the trimmed `service` when it is a URL with a host
    // that is https (or http to this computer), else this build's service (empty when the
    // build has none).
    std::string serviceURL() const;
    // The signing region of the own bucket: `region`, else the region label of a DigitalOcean
    // Spaces endpoint, else "us-east-1".
    std::string effectiveRegion() const;
    // An endpoint and a bucket are set, as stored.
    bool hasBucket() const { return !endpoint.empty() && !bucket.empty(); }
    // A hosted workspace is joined or a bucket is set.
    bool isConfigured() const { return !workspaceID.empty() || hasBucket(); }

    // The folder-safe slug of a member name: case and accents folded, ASCII letters and
    // digits of any script kept, every other run of characters one "-"; "me" when nothing is left.
    static std::string slug(std::string_view name);
    // Whether `folderSuffix` can end a folder name: 4 to 16 lower-case ASCII letters and digits.
    bool hasFolderSuffix() const;

    static TeamSettings fromJson(const Json& object);
    Json toJson() const;
    // Strings compare by canonical equivalence.
    bool operator==(const TeamSettings& other) const;
};

} // namespace tovrin
