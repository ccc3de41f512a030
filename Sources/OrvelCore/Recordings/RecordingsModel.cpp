#include "OrvelCore/Recordings/RecordingsModel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "OrvelCore/Dictations/PlainTranscriptText.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/RandomUUID.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Notes/TranscriptDocument.hpp"
#include "OrvelCore/Processing/SpeakerLabels.hpp"
#include "OrvelCore/Tasks/TaskTargetError.hpp"

namespace tovrin {

namespace {

bool sameIDs(const std::vector<RecordingInfo>& records, const std::string& id) {
    return std::any_of(records.begin(), records.end(), [&](const RecordingInfo& info) { return info.id == id; });
}

} // namespace

// Texts of the confirmation ----------------------------------------------------------------

std::string RecordingTrashRequest::title() const {
    if (recordings.size() == 1) return localizedFormat("Move “%@” to the Trash?", {recordings.front().displayTitle()});
    return Unicode::replacingAll(localized("Move %ld recordings to the Trash?"), "%ld",
                                 std::to_string(recordings.size()));
}

std::string RecordingTrashRequest::message() const {
    std::string text = recordings.size() == 1
                           ? localized("The recording, transcript and notes on this computer will move to the Trash. "
                                       "You can restore them in the File Manager.")
                           : localized("The recordings, transcripts and notes on this computer will move to the Trash. "
                                       "You can restore them in the File Manager.");
    if (includesShared) text += "\n\n" + localized("Shared copies won’t be removed.");
    return text;
}

// Model ------------------------------------------------------------------------------------

RecordingsModel::RecordingsModel(RecordingLibrary library, SettingsStore& settings, RecordingLive& live,
                                 MainQueue& mainQueue, Clock& clock, std::optional<std::filesystem::path> suggestionsFile)
    : calendarFlap(CalendarFlapEntrance::Environment{.mainQueue = mainQueue, .clock = clock, .applicationActive = {}})
    , library(std::move(library))
    , settings(settings)
    , live(live)
    , ask(this->library, clock,
          [this](const std::string& question, const std::string& input,
                 std::function<void(std::optional<SummaryEngine::Answer>)> completion) {
              if (!askEngine) return completion(std::nullopt);
              askEngine(question, input, std::move(completion));
          })
    , suggestions(this->library, suggestionsFile ? std::move(*suggestionsFile) : defaultSuggestionsFile(), mainQueue,
                  clock,
                  [this](const std::string& input, std::function<void(std::optional<std::string>)> completion) {
                      if (!suggestionWriter) return completion(std::nullopt);
                      suggestionWriter(input, std::move(completion));
                  })
    , handoff(mainQueue,
              [this](TaskTarget target) -> std::shared_ptr<TaskSystem> {
                  if (!taskSystems) throw TaskTargetError::notConnected(std::string(TaskTargets::title(target)));
                  return taskSystems(target);
              })
    , m_mainQueue(mainQueue)
    , m_texts(&clock) {
    CalendarFlapEntrance::observe(agenda, calendarFlap);
    std::weak_ptr<bool> life = m_life;
    handoff.onSent = [this, life](const HandoffContext& context,
                                  const std::vector<std::pair<HandoffTask, CreatedTask>>& created,
                                  const std::string& key, const std::string& name) {
        if (life.lock()) recordSentTasks(context, created, key, name);
    };
    handoff.openIntegrations = [this, life] {
        if (life.lock() && onOpenIntegrations) onOpenIntegrations();
    };
    // Without an engine to write them, no questions are asked for, and no later run waits.
    suggestions.canRun = [this] { return static_cast<bool>(suggestionWriter); };
    // The notes are read once for the task list, the search and Ask alike: through the texts
    // the search keeps, checked against the file on every use.
    const auto readNotes = [this](const std::filesystem::path& file) -> std::optional<std::string> {
        const std::string* notes = m_texts.originalText(file);
        return notes ? std::optional(*notes) : std::nullopt;
    };
    suggestions.readNotes = readNotes;
    ask.readNotes = readNotes;
    // The team's shared recordings, while a team storage is set up, with their texts read
    // from the team storage; a text that cannot be read is left out of the question.
    ask.team = [this, life]() -> std::optional<AskModel::Team> {
        if (!life.lock() || !team || !team->hasStorage()) return std::nullopt;
        TeamSync* sync = team;
        return AskModel::Team{
            .shared = team->shared(),
            .isOwn = [sync, life](const SharedEntry& entry) { return life.lock() && sync->isOwn(entry); },
            .read = [sync, life](const SharedEntry& entry, const std::string& file,
                                 std::function<void(std::optional<std::string>)> done) {
                if (!life.lock()) return done(std::nullopt);
                sync->sharedText(entry, file, [done = std::move(done)](Result<std::string> text) {
                    done(text ? std::optional(std::move(text).value()) : std::nullopt);
                });
            }};
    };
}

std::filesystem::path RecordingsModel::defaultSuggestionsFile() {
    return Paths::Layout::folder(Paths::Layout::current(), Paths::Layout::Folder::appSupport) / "ask-suggestions.json";
}

RecordingsModel::~RecordingsModel() {
    m_replies.close();
    m_life.reset();
}

RecordingsModel::Recycle RecordingsModel::trashRecycle(std::shared_ptr<Trash> trash) {
    return [trash](std::vector<std::filesystem::path> folders,
                   std::function<void(std::optional<std::string>)> completion) {
        // A move across file systems copies the whole folder: never on the main thread.
        std::thread([trash, folders = std::move(folders), completion = std::move(completion)] {
            std::optional<std::string> error;
            for (const auto& folder : folders) {
                if (auto failed = trash->moveToTrash(folder)) {
                    error = std::move(failed);
                    break;
                }
            }
            completion(std::move(error));
        }).detach();
    };
}

std::optional<RecordingInfo> RecordingsModel::readRecord(const std::string& id) const {
    try {
        const auto bytes =
            readFile(library.file(id, RecordingLibrary::recordFileName), {.largest = RecordingLibrary::largestRecord});
        if (!bytes) return std::nullopt;
        auto info = RecordingInfo::decode(*bytes);
        info.id = id;
        return info;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> RecordingsModel::readText(const std::string& id, std::string_view name) const {
    try {
        auto bytes = readFile(library.file(id, name), {.largest = RecordingLibrary::largestText(name)});
        if (!bytes || !Unicode::isValidUTF8(*bytes)) return std::nullopt;
        return bytes;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void RecordingsModel::reload() {
    recordings = LibraryListing::recordsOr(startListing, library);
    listUnsavedRecords();
    ++recordingsRead;
    // The records were read again: the search checks its files again too.
    m_texts.recheck();
    rebuildDictations(recordings);
    if (opened && !opened->team && !sameIDs(recordings, opened->id)) opened.reset();
    changed.emit();
}

void RecordingsModel::holdUnsavedRecord(const RecordingInfo& record) {
    releaseUnsavedRecord(record.id);
    m_unsaved.push_back(record);
}

void RecordingsModel::releaseUnsavedRecord(const std::string& id) {
    std::erase_if(m_unsaved, [&](const RecordingInfo& held) { return held.id == id; });
}

std::optional<RecordingInfo> RecordingsModel::unsavedRecord(const std::string& id) const {
    for (const auto& held : m_unsaved)
        if (held.id == id) return held;
    return std::nullopt;
}

void RecordingsModel::listUnsavedRecords() {
    if (m_unsaved.empty()) return;
    std::erase_if(m_unsaved, [&](const RecordingInfo& held) {
        if (sameIDs(recordings, held.id)) return true; // its own record was written meanwhile
        try {
            return Paths::fileType(library.folder(held.id)) != Paths::FileType::directory; // deleted
        } catch (const std::exception&) {
            return true;
        }
    });
    // The library's order: newest first, the greater id first among those made at one moment.
    const auto newer = [](const RecordingInfo& left, const RecordingInfo& right) {
        if (left.createdAt != right.createdAt) return left.createdAt > right.createdAt;
        return left.id > right.id;
    };
    for (const auto& held : m_unsaved)
        recordings.insert(std::upper_bound(recordings.begin(), recordings.end(), held, newer), held);
}

std::vector<DictationHistory::Entry> RecordingsModel::loadRetainedDictations() const {
    if (!dictationHistory) return {};
    return dictationHistory->entries(now());
}

void RecordingsModel::reloadDictations() {
    rebuildDictations(LibraryListing::recordsOr(startListing, library));
    suggestions.materialChanged();
}

void RecordingsModel::rebuildDictations(const std::vector<RecordingInfo>& listed) {
    if (dictationHistory && !reconciling) {
        reconciling = true;
        std::set<std::string> ids;
        for (const auto& info : listed)
            ids.insert(info.id);
        for (const auto& entry : loadRetainedDictations()) {
            if (entry.kept != FinishedDictation::Kept::voiceNote || !entry.noteID || ids.contains(*entry.noteID))
                continue;
            // A recording that is left out of the list because its record is unreadable or
            // still being written has its folder still: its entry and audio stay.
            bool folderGone = false;
            try {
                folderGone = !Paths::fileType(library.folder(*entry.noteID)).has_value();
            } catch (const std::exception&) {
                folderGone = false;
            }
            if (folderGone) dictationHistory->remove(entry.id);
        }
        reconciling = false;
    }
    std::vector<RecordingInfo> voiceNotes;
    for (const auto& info : listed) {
        if (info.kind == RecordingInfo::Kind::voiceNote) voiceNotes.push_back(info);
    }
    dictations = mergeVoiceNotes(loadRetainedDictations(), voiceNotes);
    changed.emit();
}

std::vector<DictationHistory::Entry>
RecordingsModel::mergeVoiceNotes(std::vector<DictationHistory::Entry> entries,
                                 const std::vector<RecordingInfo>& voiceNotes) const {
    std::set<std::string> noteIDs;
    for (const auto& note : voiceNotes)
        noteIDs.insert(note.id);
    std::erase_if(entries, [&](const DictationHistory::Entry& entry) {
        return entry.kept == FinishedDictation::Kept::voiceNote && entry.noteID && !noteIDs.contains(*entry.noteID);
    });
    std::set<std::string> named;
    for (auto& entry : entries) {
        if (!entry.noteID) continue;
        named.insert(*entry.noteID);
        // A password field's words are kept in their note only; the row copies them from there.
        if (entry.reason == SaveReason::secureField && entry.text.empty() && noteIDs.contains(*entry.noteID))
            entry.text = plainTranscriptText(readText(*entry.noteID, "transcript.md").value_or(""));
    }
    for (const auto& note : voiceNotes) {
        if (named.contains(note.id)) continue;
        DictationHistory::Entry entry;
        entry.id = "note:" + note.id;
        entry.date = note.createdAt;
        entry.text = plainTranscriptText(readText(note.id, "transcript.md").value_or(""));
        entry.kept = FinishedDictation::Kept::voiceNote;
        entry.app = note.source;
        entry.noteID = note.id;
        if (note.secureField) entry.reason = SaveReason::secureField; // drawn masked, never searched
        entries.push_back(std::move(entry));
    }
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const DictationHistory::Entry& a, const DictationHistory::Entry& b) { return a.date > b.date; });
    return entries;
}

void RecordingsModel::attachDictationHistory() {
    std::weak_ptr<bool> life = m_life;
    ask.dictations = [this, life] {
        if (!life.lock()) return std::vector<DictationHistory::Entry>{};
        return loadRetainedDictations();
    };
    suggestions.dictations = [this, life](Date moment) {
        if (!life.lock() || !dictationHistory) return std::vector<DictationHistory::Entry>{};
        return dictationHistory->entries(moment);
    };
    rebuildDictations(LibraryListing::recordsOr(startListing, library));
}

void RecordingsModel::open(const std::string& id, bool team, std::optional<double> seek) {
    calendarFlap.cancel();
    const OpenRecording wanted{team, id};
    if (opened != wanted) tab = DetailTab::summary;
    opened = wanted;
    pendingSeek = seek;
    changed.emit();
}

void RecordingsModel::show(RecordingsPlace where) {
    if (where != RecordingsPlace::home) calendarFlap.cancel();
    place = where;
    opened.reset();
    search.clear();
    searching = false;
    changed.emit();
}

void RecordingsModel::startSearch() {
    opened.reset();
    searching = true;
    changed.emit();
}

bool RecordingsModel::matchesSearch(const RecordingInfo& info) {
    if (m_searchLoweredFrom != search) {
        m_searchLowered = searchLowercased(trimmedSpacesAndTabs(search));
        m_searchLoweredFrom = search;
    }
    const std::string& query = m_searchLowered;
    if (query.empty()) return true;
    if (info.title.empty() ? searchHolds(info.displayTitle(), query) : searchHolds(info.title, query)) return true;
    if (info.source && searchHolds(*info.source, query)) return true;
    if (info.secureField) return false; // words never shown cannot be found either
    // Each recording of the list keeps where the cache keeps its two files, so a keystroke
    // neither builds nor hashes their paths, nor checks the id again; a record that is not one
    // of `recordings`, or whose place in it now holds another recording, looks its files up by
    // path.
    SearchPlaces scratch;
    SearchPlaces* places = &scratch;
    const std::less<const RecordingInfo*> before;
    if (!recordings.empty() && !before(&info, recordings.data()) && before(&info, recordings.data() + recordings.size())) {
        if (m_searchPlacesRoot != library.root.native()) {
            m_searchPlaces.clear();
            m_searchPlacesRoot = library.root.native();
        }
        m_searchPlaces.resize(recordings.size());
        places = &m_searchPlaces[static_cast<std::size_t>(&info - recordings.data())];
        if (!places->named || places->id != info.id) *places = SearchPlaces{info.id, Paths::isSingleComponent(info.id)};
    } else {
        scratch.named = Paths::isSingleComponent(info.id);
    }
    if (!*places->named) return false; // an id that names no folder has no files
    const auto holds = [&](SearchTextCache::Place& place, std::string_view name) {
        if (m_texts.holds(place)) return m_texts.contains(place, query).value_or(false);
        // The folder's path as `RecordingLibrary::folder` makes it, without building a `path`,
        // in one buffer kept from call to call.
        std::string& file = m_searchFile;
        file = library.root.native();
        if (!file.empty() && file.back() != '/') file += '/';
        file += info.id;
        file += '/';
        file += name;
        return m_texts.contains(file, query, place).value_or(false);
    };
    return holds(places->notes, "summary.md") || holds(places->transcript, "transcript.md");
}

bool RecordingsModel::matchesSearch(const SharedEntry& entry) const {
    const std::string query = searchLowercased(trimmedSpacesAndTabs(search));
    if (query.empty()) return true;
    return searchLowercased(entry.title).find(query) != std::string::npos ||
           searchLowercased(entry.member).find(query) != std::string::npos;
}

bool RecordingsModel::isUnfinished(const std::string& id) const {
    const auto found =
        std::find_if(recordings.begin(), recordings.end(), [&](const RecordingInfo& info) { return info.id == id; });
    return found != recordings.end() && found->duration == 0;
}

void RecordingsModel::toggleDone(const std::string& id, const std::string& key) {
    auto record = readRecord(id);
    if (!record) return;
    auto& done = record->doneChanges;
    if (auto found = std::find(done.begin(), done.end(), key); found != done.end())
        done.erase(found);
    else
        done.push_back(key);
    try {
        library.save(*record);
    } catch (const std::exception&) {
        // The list is read again below either way.
    }
    reload();
}

std::optional<SummaryDocument::Item> RecordingsModel::taskItem(const std::string& id,
                                                               std::optional<double> near) const {
    if (!near) return std::nullopt;
    const auto found =
        std::find_if(recordings.begin(), recordings.end(), [&](const RecordingInfo& info) { return info.id == id; });
    if (found == recordings.end() || found->summary != RecordingInfo::Stage::done) return std::nullopt;
    const auto notes = readText(id, "summary.md");
    if (!notes) return std::nullopt;
    const auto document = SummaryDocument::parse(*notes);
    std::optional<SummaryDocument::Item> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const auto& [item, kind] : SummaryDocument::taskSections(document.sections)) {
        if (!item.time) continue;
        const double distance = std::fabs(*item.time - *near);
        if (distance <= 3.0 && distance < bestDistance) {
            best = item;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<HandoffContext> RecordingsModel::handoffContext(const RecordingInfo& info) const {
    if (info.summary != RecordingInfo::Stage::done) return std::nullopt;
    const auto notes = readText(info.id, "summary.md");
    if (!notes) return std::nullopt;
    HandoffContext context;
    context.id = info.id;
    context.title = info.displayTitle();
    context.date = info.createdAt;
    context.duration = info.duration;
    context.source = info.source;
    context.document = SummaryDocument::parse(*notes);
    if (info.transcript == RecordingInfo::Stage::done) {
        if (const auto transcript = readText(info.id, "transcript.md")) {
            context.transcript = TranscriptDocument::paragraphs(*transcript);
            context.transcriptFile = library.file(info.id, "transcript.md");
        }
    }
    context.done = std::set<std::string>(info.doneChanges.begin(), info.doneChanges.end());
    context.team = false;
    context.sent = HandoffContext::sentTargets(info.sentTasks);
    context.sentMoments = HandoffContext::sentMomentsFrom(info.sentTasks);
    return context;
}

void RecordingsModel::recordSentTasks(const HandoffContext& context,
                                      const std::vector<std::pair<HandoffTask, CreatedTask>>& created,
                                      const std::string& destinationID, const std::string& destinationName) {
    std::vector<std::pair<std::string, RecordingInfo::SentTask>> sent;
    for (const auto& [task, made] : created) {
        RecordingInfo::SentTask entry;
        entry.target = destinationName;
        entry.title = made.title;
        entry.url = made.url;
        entry.targetID = destinationID;
        entry.kind = std::string(rawValue(task.kind));
        entry.time = task.time;
        sent.emplace_back(task.text, std::move(entry));
    }
    if (context.team) {
        if (defaults) RecordingInfo::addTeamSentTask(context.id, sent, *defaults);
        return;
    }
    auto record = readRecord(context.id);
    if (!record) return;
    for (auto& [key, entry] : sent)
        record->addSentTask(key, std::move(entry));
    try {
        library.save(*record);
    } catch (const std::exception&) {
        // The list is read again below either way.
    }
    reload();
}

void RecordingsModel::renameSpeaker(const std::string& id, const std::string& oldName, const std::string& newName) {
    const auto record = readRecord(id);
    if (!record) return;
    const auto transcript = readText(record->id, "transcript.md");
    if (!transcript) return;
    const std::string renamed = SpeakerLabels::renameInTranscript(oldName, newName, *transcript);
    if (renamed == *transcript) return;
    try {
        RecordingLibrary::writePrivate(renamed, library.file(record->id, "transcript.md"));
        if (const auto notes = readText(record->id, "summary.md")) {
            const auto marked = SpeakerLabels::markedSpeakers(renamed);
            // The roster before the rename: the new one with the new name put back.
            std::optional<std::string> me = marked ? marked->me : std::nullopt;
            std::vector<std::string> others = marked ? marked->others : std::vector<std::string>{};
            const std::string trimmedNew = Unicode::trimmedWhitespace(newName);
            if (me == trimmedNew) me = oldName;
            std::replace(others.begin(), others.end(), trimmedNew, oldName);
            RecordingLibrary::writePrivate(SpeakerLabels::renameInNotes(oldName, newName, *notes, me, others),
                                           library.file(record->id, "summary.md"));
        }
    } catch (const std::exception& error) {
        Log::error("recording: could not rename a speaker: " + std::string(error.what()));
        return;
    }
    reload();
    if (onTitleChanged) onTitleChanged(id);
}

// Moving to the Trash ----------------------------------------------------------------------

void RecordingsModel::requestTrash(const std::vector<std::string>& ids) {
    if (trashRequest || ids.empty()) return;
    std::vector<std::string> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<RecordingInfo> chosen;
    for (const auto& id : sorted) {
        const auto found = std::find_if(recordings.begin(), recordings.end(),
                                        [&](const RecordingInfo& info) { return info.id == id; });
        if (found == recordings.end()) return;
        chosen.push_back(*found);
    }
    for (const auto& info : chosen) {
        if (isUnfinished(info.id)) return;
    }
    RecordingTrashRequest request{.id = randomUUID(), .recordings = std::move(chosen)};
    request.includesShared = std::any_of(request.recordings.begin(), request.recordings.end(),
                                         [this](const RecordingInfo& info) { return isShared && isShared(info); });
    trashAuthorizationID = request.id;
    trashRequest = std::move(request);
    changed.emit();
}

void RecordingsModel::performTrash(const RecordingTrashRequest& confirmed) {
    if (!trashAuthorizationID || *trashAuthorizationID != confirmed.id) return;
    // The confirmation may hand in the pending request itself, which is cleared below.
    const RecordingTrashRequest request = confirmed;
    trashRequest.reset();
    trashAuthorizationID.reset();
    changed.emit();
    std::vector<RecordingInfo> current;
    for (const auto& wanted : request.recordings) {
        const auto found = std::find_if(recordings.begin(), recordings.end(),
                                        [&](const RecordingInfo& info) { return info.id == wanted.id; });
        if (found == recordings.end()) return;
        current.push_back(*found);
    }
    for (const auto& info : current) {
        if (isUnfinished(info.id)) return;
    }
    if (!recycle) return;
    for (const auto& info : current) {
        std::filesystem::path folder;
        try {
            folder = library.folder(info.id);
        } catch (const std::exception&) {
            continue; // listed ids are folder names; nothing else is handed to the Trash
        }
        // The completion may come on a worker thread after the model (and its queue) went.
        recycle({folder}, [replies = m_replies.pass(), &queue = m_mainQueue, this,
                           info](std::optional<std::string> error) {
            replies.post(queue, [this, info, moved = !error.has_value(), error] {
                if (error) Log::warning("recordings: could not move " + info.id + " to the Trash: " + *error);
                finishRecycling(info, moved);
            });
        });
    }
}

void RecordingsModel::finishRecycling(const RecordingInfo& recording, bool moved) {
    // A list read before the move still holds the recording.
    if (moved) RecordingLibrary::changed();
    if (moved && recording.kind == RecordingInfo::Kind::voiceNote && dictationHistory) {
        for (const auto& entry : loadRetainedDictations()) {
            if (entry.noteID == recording.id) dictationHistory->remove(entry.id);
        }
    }
    reload();
}

bool isSharedWithCurrentTeam(const RecordingInfo& info, const TeamSync* team) {
    if (!team) return info.shared;
    if (!info.shared) return false;
    const auto sharedUnder = team->identity(info);
    if (!sharedUnder) return true;
    const auto current = team->identity();
    return current && *current == *sharedUnder;
}

} // namespace tovrin
