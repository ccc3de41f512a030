#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/Json.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"

namespace tovrin {

// The index entry that announces one shared recording to the team, stored as compact JSON
// under the key root's "shared/" folder. Readers take member, folder and media name from
// here, never from the key.
struct SharedEntry {
    std::string recordingID;
    std::string member;
    std::string memberSlug;
    std::string title;
    Date createdAt{};
    double duration = 0;
    std::string folder; // the recording's folder key, ending in "/"
    std::string videoFile;
    bool hasSummary = false;
    bool hasTranscript = false;
    Date sharedAt{};
    std::optional<std::string> source;
    std::optional<std::string> sourceBundleID;
    std::optional<RecordingInfo::Kind> kind;

    std::string id() const { return memberSlug + "/" + recordingID; }

    // Throws DecodingError for a missing or mistyped required key or an unknown kind.
    static SharedEntry fromJson(const Json& object);
    Json toJson() const;
    std::string encoded() const; // compact
    bool operator==(const SharedEntry&) const = default;
};

// The keys of the team layout, for one key root ("" or ending in "/") and member slug.
namespace TeamLayout {
std::string folderKey(std::string_view root, std::string_view slug, std::string_view id);
std::string entryKey(std::string_view root, std::string_view slug, std::string_view id);
std::string sharedPrefix(std::string_view root);
// True when the entry was written where its own fields say it belongs: its key is the entry
// key and its folder the folder key of its member slug and recording id, and the id and the
// media name are single path names.
bool isConsistent(const SharedEntry& entry, std::string_view root, std::string_view key);
// The member slug of `folder` when it is the folder key of recording `id` under `root`.
std::optional<std::string> slugOfFolder(std::string_view folder, std::string_view root, std::string_view id);
// The slug of a member of an own bucket: the settings' slug of the name wherever that keeps a
// letter or digit of the name; for any other non-empty name "m-" and the first ten hex digits
// of the SHA-256 of its composed form, the same on every computer and apart for every name.
std::string bucketMemberSlug(std::string_view name);
} // namespace TeamLayout

} // namespace tovrin
