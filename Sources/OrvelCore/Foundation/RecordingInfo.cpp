#include "OrvelCore/Foundation/RecordingInfo.hpp"

#include <algorithm>

#include "OrvelCore/Foundation/JsonDecoding.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/MediaLength.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"

namespace tovrin {
namespace {

const std::initializer_list<std::string_view> knownFields = {
    "id",
    "createdAt",
    "kind",
    "videoFile",
    "duration",
    "width",
    "height",
    "bytes",
    "hasMicrophone",
    "hasSystemAudio",
    "title",
    "originalMeetingTitle",
    "meetingIdentity",
    "transcript",
    "summary",
    "upload",
    "uploadTarget",
    "uploadFolder",
    "sharedEntryKey",
    "author",
    "language",
    "summaryEngine",
    "summaryModel",
    "summaryFailure",
    "summaryFailureCode",
    "finalReviewStarted",
    "transcriptModel",
    "improvesWith",
    "source",
    "sourceBundleID",
    "meeting",
    "template",
    "partial",
    "issues",
    "endedWith",
    "writing",
    "writer",
    "shared",
    "shareHintDismissed",
    "doneChanges",
    "sentTasks",
    "secureField",
};

template <class T>
void writeIfSet(Json& object, std::string_view key, const std::optional<T>& value) {
    if (value) object[std::string(key)] = *value;
}

// Where a task went, for telling repeated sends apart: the destination's identifier when
// it has one, else its name. Linear tasks were first recorded by name and later by id.
std::string destinationOf(const RecordingInfo::SentTask& task) {
    std::string destination = task.targetID && !task.targetID->empty() ? *task.targetID : task.target;
    if (destination == "Linear") return "linear";
    return destination;
}

void appendSentTask(std::vector<RecordingInfo::SentTask>& list, RecordingInfo::SentTask task) {
    const std::string destination = destinationOf(task);
    std::erase_if(list, [&](const RecordingInfo::SentTask& earlier) {
        return destinationOf(earlier) == destination && earlier.time == task.time;
    });
    list.push_back(std::move(task));
}

Json sentTasksJson(const RecordingInfo::SentTasks& sentTasks) {
    Json object = Json::object();
    for (const auto& [key, list] : sentTasks) {
        Json array = Json::array();
        for (const auto& task : list)
            array.push_back(task.toJson());
        object[key] = std::move(array);
    }
    return object;
}

// The stored team sent tasks: one JSON object; anything else counts as none.
Json storedTeamSentTasks(const UserDefaults& defaults) {
    auto stored = defaults.value(RecordingInfo::teamSentTasksKey);
    if (!stored || !stored->is_object()) return Json::object();
    return std::move(*stored);
}

RecordingInfo::SentTasks decodeSentTasks(const Json& value) {
    try {
        return json::decode<RecordingInfo::SentTasks>(value, RecordingInfo::teamSentTasksKey);
    } catch (const DecodingError&) {
        return {};
    }
}

} // namespace

RecordingInfo::SentTask RecordingInfo::SentTask::fromJson(const Json& object) {
    SentTask task;
    json::read(object, "target", task.target);
    json::read(object, "title", task.title);
    json::read(object, "url", task.url);
    json::read(object, "targetID", task.targetID);
    json::read(object, "kind", task.kind);
    json::read(object, "time", task.time);
    return task;
}

Json RecordingInfo::SentTask::toJson() const {
    Json object = {{"target", target}, {"title", title}};
    writeIfSet(object, "url", url);
    writeIfSet(object, "targetID", targetID);
    writeIfSet(object, "kind", kind);
    writeIfSet(object, "time", time);
    return object;
}

RecordingInfo RecordingInfo::fromJson(const Json& object) {
    if (!object.is_object()) throw DecodingError("the record is not a JSON object");
    RecordingInfo info;
    json::read(object, "id", info.id);
    json::read(object, "createdAt", info.createdAt);
    json::read(object, "kind", info.kind);
    json::read(object, "videoFile", info.videoFile);
    json::read(object, "duration", info.duration);
    info.duration = heldMediaLength(info.duration);
    json::read(object, "width", info.width);
    json::read(object, "height", info.height);
    json::read(object, "bytes", info.bytes);
    json::read(object, "hasMicrophone", info.hasMicrophone);
    json::read(object, "hasSystemAudio", info.hasSystemAudio);
    json::read(object, "title", info.title);
    json::read(object, "originalMeetingTitle", info.originalMeetingTitle);
    json::read(object, "meetingIdentity", info.meetingIdentity);
    json::read(object, "transcript", info.transcript);
    json::read(object, "summary", info.summary);
    json::read(object, "upload", info.upload);
    json::read(object, "uploadTarget", info.uploadTarget);
    json::read(object, "uploadFolder", info.uploadFolder);
    json::read(object, "sharedEntryKey", info.sharedEntryKey);
    json::read(object, "author", info.author);
    json::read(object, "language", info.language);
    json::read(object, "summaryEngine", info.summaryEngine);
    json::read(object, "summaryModel", info.summaryModel);
    json::read(object, "summaryFailure", info.summaryFailure);
    json::read(object, "summaryFailureCode", info.summaryFailureCode);
    json::read(object, "finalReviewStarted", info.finalReviewStarted);
    json::read(object, "transcriptModel", info.transcriptModel);
    json::read(object, "improvesWith", info.improvesWith);
    json::read(object, "source", info.source);
    json::read(object, "sourceBundleID", info.sourceBundleID);
    json::read(object, "meeting", info.meeting);
    json::read(object, "template", info.template_);
    json::read(object, "partial", info.partial);
    json::read(object, "issues", info.issues);
    json::read(object, "endedWith", info.endedWith);
    json::read(object, "writing", info.writing);
    json::read(object, "writer", info.writer);
    json::read(object, "shared", info.shared);
    json::read(object, "shareHintDismissed", info.shareHintDismissed);
    json::read(object, "doneChanges", info.doneChanges);
    json::read(object, "sentTasks", info.sentTasks);
    json::read(object, "secureField", info.secureField);
    info.otherFields = json::unknownMembers(object, knownFields);
    return info;
}

RecordingInfo RecordingInfo::decode(std::string_view text) {
    return fromJson(json::parse(text));
}

Json RecordingInfo::toJson() const {
    Json issuesJson = Json::array();
    for (const auto& issue : issues)
        issuesJson.push_back(issue.toJson());
    Json object = {
        {"id", id},
        {"createdAt", iso8601String(createdAt)},
        {"kind", rawValue(kind)},
        {"videoFile", videoFile},
        {"duration", duration},
        {"width", width},
        {"height", height},
        {"bytes", bytes},
        {"hasMicrophone", hasMicrophone},
        {"hasSystemAudio", hasSystemAudio},
        {"title", title},
        {"transcript", rawValue(transcript)},
        {"summary", rawValue(summary)},
        {"upload", rawValue(upload)},
        {"partial", partial},
        {"issues", std::move(issuesJson)},
        {"writing", writing},
        {"shared", shared},
        {"shareHintDismissed", shareHintDismissed},
        {"doneChanges", doneChanges},
        {"sentTasks", sentTasksJson(sentTasks)},
    };
    writeIfSet(object, "originalMeetingTitle", originalMeetingTitle);
    writeIfSet(object, "meetingIdentity", meetingIdentity);
    writeIfSet(object, "uploadTarget", uploadTarget);
    writeIfSet(object, "uploadFolder", uploadFolder);
    writeIfSet(object, "sharedEntryKey", sharedEntryKey);
    writeIfSet(object, "author", author);
    writeIfSet(object, "language", language);
    writeIfSet(object, "summaryEngine", summaryEngine);
    writeIfSet(object, "summaryModel", summaryModel);
    writeIfSet(object, "summaryFailure", summaryFailure);
    writeIfSet(object, "summaryFailureCode", summaryFailureCode);
    writeIfSet(object, "finalReviewStarted", finalReviewStarted);
    writeIfSet(object, "transcriptModel", transcriptModel);
    writeIfSet(object, "improvesWith", improvesWith);
    writeIfSet(object, "source", source);
    writeIfSet(object, "sourceBundleID", sourceBundleID);
    writeIfSet(object, "meeting", meeting);
    writeIfSet(object, "template", template_);
    writeIfSet(object, "endedWith", endedWith);
    if (writer) object["writer"] = writer->toJson();
    // Written only when set, so the records of every other recording stay as they were.
    if (secureField) object["secureField"] = true;
    json::mergeMissing(object, otherFields);
    return object;
}

std::string RecordingInfo::encoded() const {
    return writeJson(toJson(), JsonFormat::recordFile());
}

std::string RecordingInfo::displayTitle() const {
    if (!title.empty()) return title;
    if (originalMeetingTitle && !originalMeetingTitle->empty()) return *originalMeetingTitle;
    switch (kind) {
    case Kind::audio: return localized("Audio recording");
    case Kind::voiceNote: return localized("Voice note");
    case Kind::screen: break;
    }
    if (source && !source->empty()) return localizedFormat("%@ recording", {*source});
    return localized("Untitled recording");
}

std::string_view RecordingInfo::mediaContentType() const {
    switch (kind) {
    case Kind::audio:
    case Kind::voiceNote: return "audio/mp4";
    case Kind::screen: return "video/mp4";
    }
    return "video/mp4";
}

void RecordingInfo::keepEdits(const RecordingInfo& stored) {
    if (!stored.title.empty()) title = stored.title;
    if (stored.originalMeetingTitle) originalMeetingTitle = stored.originalMeetingTitle;
    if (stored.meetingIdentity) meetingIdentity = stored.meetingIdentity;
    shared = stored.shared;
    doneChanges = stored.doneChanges;
    template_ = stored.template_;
    shareHintDismissed = stored.shareHintDismissed;
    // Once set the mark is never lost, whatever copy of the record is saved.
    secureField = secureField || stored.secureField;
}

void RecordingInfo::addSentTask(const std::string& taskKey, SentTask task) {
    appendSentTask(sentTasks[taskKey], std::move(task));
}

std::string RecordingInfo::defaultMediaName(Date date, Kind kind) {
    const std::string_view extension = kind == Kind::screen ? ".mp4" : ".m4a";
    return "Tovrin " + posixDateString(date, "yyyy-MM-dd HH.mm.ss") + std::string(extension);
}

void RecordingInfo::addTeamSentTask(const std::string& recordingKey,
                                    const std::vector<std::pair<std::string, SentTask>>& tasks,
                                    UserDefaults& defaults) {
    if (tasks.empty()) return;
    Json stored = storedTeamSentTasks(defaults);
    SentTasks sentTasks;
    if (const auto it = stored.find(recordingKey); it != stored.end()) sentTasks = decodeSentTasks(*it);
    for (const auto& [taskKey, task] : tasks)
        appendSentTask(sentTasks[taskKey], task);
    stored[recordingKey] = sentTasksJson(sentTasks);
    defaults.set(teamSentTasksKey, std::move(stored));
}

RecordingInfo::SentTasks RecordingInfo::teamSentTasks(const std::string& recordingKey, const UserDefaults& defaults) {
    const Json stored = storedTeamSentTasks(defaults);
    const auto it = stored.find(recordingKey);
    if (it == stored.end()) return {};
    return decodeSentTasks(*it);
}

} // namespace tovrin
