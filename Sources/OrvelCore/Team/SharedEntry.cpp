#include "OrvelCore/Team/SharedEntry.hpp"

#include <cctype>

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/MediaLength.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/SettingsFile/TeamSettings.hpp"
#include "OrvelCore/Team/S3Signer.hpp"

namespace tovrin {
namespace {

template <class T>
T required(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) throw DecodingError(std::string(key) + " is missing");
    return json::decode<T>(*it, key);
}

bool isSingleName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

} // namespace

SharedEntry SharedEntry::fromJson(const Json& object) {
    if (!object.is_object()) throw DecodingError("an index entry is not an object");
    SharedEntry entry;
    entry.recordingID = required<std::string>(object, "recordingID");
    // A teammate's name and title are shown in the windows: no direction control or hidden
    // character of theirs acts there.
    entry.member = Unicode::withoutHiddenCharacters(required<std::string>(object, "member"));
    entry.memberSlug = required<std::string>(object, "memberSlug");
    entry.title = Unicode::withoutHiddenCharacters(required<std::string>(object, "title"));
    entry.createdAt = required<Date>(object, "createdAt");
    entry.duration = heldMediaLength(required<double>(object, "duration"));
    entry.folder = required<std::string>(object, "folder");
    entry.videoFile = required<std::string>(object, "videoFile");
    entry.hasSummary = required<bool>(object, "hasSummary");
    entry.hasTranscript = required<bool>(object, "hasTranscript");
    entry.sharedAt = required<Date>(object, "sharedAt");
    json::read(object, "source", entry.source);
    if (entry.source) *entry.source = Unicode::withoutHiddenCharacters(*entry.source);
    json::read(object, "sourceBundleID", entry.sourceBundleID);
    json::read(object, "kind", entry.kind);
    return entry;
}

Json SharedEntry::toJson() const {
    Json object = Json::object();
    object["recordingID"] = recordingID;
    object["member"] = member;
    object["memberSlug"] = memberSlug;
    object["title"] = title;
    object["createdAt"] = iso8601String(createdAt);
    object["duration"] = duration;
    object["folder"] = folder;
    object["videoFile"] = videoFile;
    object["hasSummary"] = hasSummary;
    object["hasTranscript"] = hasTranscript;
    object["sharedAt"] = iso8601String(sharedAt);
    if (source) object["source"] = *source;
    if (sourceBundleID) object["sourceBundleID"] = *sourceBundleID;
    if (kind) object["kind"] = std::string(rawValue(*kind));
    return object;
}

std::string SharedEntry::encoded() const {
    return toJson().dump();
}

namespace TeamLayout {

std::string folderKey(std::string_view root, std::string_view slug, std::string_view id) {
    return std::string(root) + "members/" + std::string(slug) + "/" + std::string(id) + "/";
}

std::string entryKey(std::string_view root, std::string_view slug, std::string_view id) {
    return sharedPrefix(root) + std::string(slug) + "--" + std::string(id) + ".json";
}

std::string sharedPrefix(std::string_view root) {
    return std::string(root) + "shared/";
}

bool isConsistent(const SharedEntry& entry, std::string_view root, std::string_view key) {
    return isSingleName(entry.recordingID) && isSingleName(entry.videoFile) && isSingleName(entry.memberSlug) &&
           key == entryKey(root, entry.memberSlug, entry.recordingID) &&
           entry.folder == folderKey(root, entry.memberSlug, entry.recordingID);
}

std::optional<std::string> slugOfFolder(std::string_view folder, std::string_view root, std::string_view id) {
    const std::string head = std::string(root) + "members/";
    const std::string tail = "/" + std::string(id) + "/";
    if (folder.size() <= head.size() + tail.size() || !folder.starts_with(head) || !folder.ends_with(tail))
        return std::nullopt;
    std::string slug(folder.substr(head.size(), folder.size() - head.size() - tail.size()));
    if (!isSingleName(slug) || folderKey(root, slug, id) != folder) return std::nullopt;
    return slug;
}

std::string bucketMemberSlug(std::string_view name) {
    const std::string slug = TeamSettings::slug(name);
    if (slug != "me" || Unicode::trimmedWhitespace(name).empty()) return slug;
    // "me" is also the slug of a name of letters, such as "Me" itself.
    for (const char32_t character : Unicode::codePoints(Unicode::folded(name)))
        if (Unicode::isNumber(character) || (character < 0x80 && std::isalpha(static_cast<int>(character))))
            return slug;
    return "m-" + S3Signer::sha256Hex(Unicode::composed(name)).substr(0, 10);
}

} // namespace TeamLayout
} // namespace tovrin
