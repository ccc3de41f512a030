#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvelCore/Ask/AskModel.hpp"
#include "OrvelCore/Ask/AskSuggestions.hpp"
#include "OrvelCore/Capture/RecordingPermissionProblem.hpp"
#include "OrvelCore/Dictations/DictationHistory.hpp"
#include "OrvelCore/Dictations/ListedDictations.hpp"
#include "OrvelCore/Foundation/Clock.hpp"
#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/LibraryListing.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/OpenRecording.hpp"
#include "OrvelCore/Foundation/RawValues.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/RecordingLive.hpp"
#include "OrvelCore/Foundation/ReplyGate.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Handoff/HandoffContext.hpp"
#include "OrvelCore/Handoff/HandoffTask.hpp"
#include "OrvelCore/HandoffActions/HandoffController.hpp"
#include "OrvelCore/Meetings/AgendaMeeting.hpp"
#include "OrvelCore/Meetings/CalendarFlapEntrance.hpp"
#include "OrvelCore/Meetings/MeetingAgenda.hpp"
#include "OrvelCore/Notes/SummaryDocument.hpp"
#include "OrvelCore/Platform/Trash.hpp"
#include "OrvelCore/Recordings/SearchTextCache.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Tasks/TaskDraft.hpp"
#include "OrvelCore/Team/SharedEntry.hpp"
#include "OrvelCore/Team/TeamSync.hpp"

namespace tovrin {

// The sections of the recordings window, in the order of its side column.
enum class RecordingsPlace { home, sharedWithMe, ask, mine, team, dictations };

// The tabs of an open recording.
enum class DetailTab { summary, transcript };

template <>
struct RawValues<DetailTab> {
    static constexpr std::array cases{
        std::pair{DetailTab::summary, std::string_view("Notes")},
        std::pair{DetailTab::transcript, std::string_view("Transcript")},
    };
};

// A move to the Trash waiting for the user's confirmation.
struct RecordingTrashRequest {
    std::string id;                        // a fresh UUID
    std::vector<RecordingInfo> recordings; // ascending by id
    bool includesShared = false;

    std::string title() const;
    std::string message() const;
};

// The state behind the recordings window: the place shown, the open recording and tab, the
// search, the own recordings, the dictations merged with the voice notes, and a pending move
// to the Trash. It reads the recordings folder only through `library` and the text files of a
// recording's folder. Every change of a published field is announced by `changed`, emitted
// after the change. Main thread only.
class RecordingsModel {
public:
    // Hands folders to the Trash; the completion (any thread) gets the error, none when moved.
    using Recycle = std::function<void(std::vector<std::filesystem::path> folders,
                                       std::function<void(std::optional<std::string> error)> completion)>;

    // `suggestionsFile` is where the suggested questions are kept: "ask-suggestions.json" in
    // the application-support folder unless one is given.
    RecordingsModel(RecordingLibrary library, SettingsStore& settings, RecordingLive& live, MainQueue& mainQueue,
                    Clock& clock, std::optional<std::filesystem::path> suggestionsFile = std::nullopt);
    ~RecordingsModel();
    RecordingsModel(const RecordingsModel&) = delete;
    RecordingsModel& operator=(const RecordingsModel&) = delete;

    // The default `recycle`: each folder goes to `trash` on a worker thread.
    static Recycle trashRecycle(std::shared_ptr<Trash> trash);

    // Preview-only poses of the design snapshot tool.
    bool previewAgendaExpanded = false;
    int previewAgendaCount = 2;

    MeetingAgenda agenda;
    CalendarFlapEntrance calendarFlap;
    std::function<void()> onOpenCalendars;
    std::function<void()> onOpenRecordingSettings; // where the notes engine is chosen
    bool calendarRecordingBusy = false;
    std::function<void(const AgendaMeeting&)> onRecordMeeting;

    RecordingLibrary library;
    SettingsStore& settings;
    TeamSync* team = nullptr; // set by the owner, which outlives the model
    std::vector<RecordingInfo> recordings;
    // Counts the readings of `recordings` from the library (`reload`): what a view made of the
    // records and their notes stands until the next one.
    std::uint64_t recordingsRead = 0;
    const void* presentationWindow = nullptr;
    std::optional<RecordingTrashRequest> trashRequest;
    std::optional<std::string> trashAuthorizationID;
    Recycle recycle;
    bool reconciling = false;
    ListedDictations dictations; // replaced whole when the dictations are listed anew
    DictationHistory* dictationHistory = nullptr; // set by the owner, which outlives the model
    // The library as the start-up read it: the first lists come from it while it stands.
    std::weak_ptr<LibraryListing> startListing;
    std::function<void()> onRecordScreen;
    std::function<void()> onRecordAudio;
    std::function<void()> onPickAndRecord;
    std::function<void()> onOpenDictationSettings;
    RecordingsPlace place = RecordingsPlace::home;
    std::optional<OpenRecording> opened;
    DetailTab tab = DetailTab::summary;
    std::optional<double> pendingSeek;
    std::string search;
    bool searching = false;
    int askFocus = 0;
    std::optional<std::string> previewPopover;
    std::optional<std::set<std::string>> previewSelection;
    std::optional<double> previewSideScroll;
    bool previewNotesEnd = false;
    bool previewSummaryDetailsExpanded = false;
    std::optional<RecordingPermissionProblem> recordingProblem;
    std::function<void()> onFixRecording;
    RecordingLive& live;
    std::function<void(const std::string& id)> onRedo;
    std::function<void(const std::string& id)> onRedoNotes;
    std::function<bool(const RecordingInfo&)> isShared = [](const RecordingInfo& info) { return info.shared; };
    std::function<void(const std::string& id, bool shared)> onShare;
    std::function<void(const std::string& id)> onTitleChanged;
    std::function<void()> onSetUpTeam;
    std::function<void()> onRecord;
    std::function<void()> onOpenSettings;
    std::function<void()> onOpenIntegrations;
    std::function<void(std::function<void(std::optional<std::string>)>)> onInvite;
    std::function<void(std::function<void(std::optional<int>)>)> onCountMembers;
    std::function<void(std::function<void(std::optional<std::vector<std::string>>)>)> onListMembers;
    std::function<void()> onManageTeam;
    std::function<void()> onOpenPlans;

    // Where the tasks sent from team recordings are kept; set by the owner.
    UserDefaults* defaults = nullptr;

    // The engines behind the Ask page and its suggestions, and the task systems behind the
    // sends, set by the owner. Until they are, a question gets no answer, no suggestions are
    // written and no task system counts as connected.
    AskModel::Engine askEngine;
    AskSuggestions::Writer suggestionWriter;
    HandoffController::SystemMaker taskSystems;

    // The Ask page's conversation, its suggested questions and the hand-off actions of the
    // window's menus. The controller's sent tasks are recorded by `recordSentTasks`, and its
    // integrations button calls `onOpenIntegrations`.
    AskModel ask;
    AskSuggestions suggestions;
    HandoffController handoff;

    // The current date for the history's retention; the system clock unless a test sets it.
    std::function<Date()> now = [] { return std::chrono::system_clock::now(); };

    Signal<> changed;

    // Lists the own recordings again, rebuilds the dictations and closes an own recording
    // that is no longer listed.
    void reload();
    // The stop's record of an own recording that the disk had no room for: until the library
    // lists a finished record of its own, and while the recording's folder is there, the
    // lists hold this one in its place, so that the recording can be opened, played and
    // edited while the disk is full. Held again, a record replaces the one held before.
    void holdUnsavedRecord(const RecordingInfo& record);
    void releaseUnsavedRecord(const std::string& id);
    // The record held for `id`; none when the library's own stands for it.
    std::optional<RecordingInfo> unsavedRecord(const std::string& id) const;
    // Deletes the history entries of voice notes whose folder is gone, then rebuilds
    // `dictations`; the suggestions then see whether they have new material.
    void reloadDictations();
    void attachDictationHistory();
    void open(const std::string& id, bool team, std::optional<double> seek);
    void show(RecordingsPlace where);
    // The search over the recordings (Ctrl+F, the sidebar's Search), from wherever the window
    // is: an opened recording gives way to the list it was opened from, whose search opens.
    void startSearch();

    bool matchesSearch(const RecordingInfo& info);
    // Opened around a loop of `matchesSearch` over the recordings, it spares each file's check
    // the walk down to the library (see `SearchTextCache::Pass`).
    SearchTextCache::Pass searchPass() { return SearchTextCache::Pass(m_texts, library.root.native()); }
    bool matchesSearch(const SharedEntry& entry) const;
    bool isUnfinished(const std::string& id) const;
    void toggleDone(const std::string& id, const std::string& key);
    std::optional<SummaryDocument::Item> taskItem(const std::string& id, std::optional<double> near) const;
    // What a hand-off knows of an own recording whose notes are done and readable.
    std::optional<HandoffContext> handoffContext(const RecordingInfo& info) const;
    // Records tasks a hand-off created: in the record of an own recording, in the user
    // defaults for a team one.
    void recordSentTasks(const HandoffContext& context, const std::vector<std::pair<HandoffTask, CreatedTask>>& created,
                         const std::string& destinationID, const std::string& destinationName);
    void renameSpeaker(const std::string& id, const std::string& oldName, const std::string& newName);

    void requestTrash(const std::vector<std::string>& ids);
    void performTrash(const RecordingTrashRequest& request);

    // The history's entries as every reader sees them: ids made unique, the retention applied.
    std::vector<DictationHistory::Entry> loadRetainedDictations() const;

    // The history entries and the listed voice notes as one list, newest first; a voice note
    // without an entry gets one of its own ("note:" and its id) that exists only here.
    std::vector<DictationHistory::Entry> mergeVoiceNotes(std::vector<DictationHistory::Entry> entries,
                                                         const std::vector<RecordingInfo>& voiceNotes) const;

    // The file the suggestions are kept in when no other is given.
    static std::filesystem::path defaultSuggestionsFile();

    // The main queue the model and its views run on.
    MainQueue& mainQueue() { return m_mainQueue; }

    // The lower-cased texts the search reads, shared with the views that read the same files.
    SearchTextCache& searchTexts() { return m_texts; }
    // The window closed: the texts the search read go (tens of kilobytes a recording), and
    // the next search reads its files again.
    void releaseSearchTexts() { m_texts.clear(); }

private:
    void rebuildDictations(const std::vector<RecordingInfo>& listed);
    // Puts the held records the library does not list among `recordings`, in its order, and
    // lets go of those it lists now or whose folder is gone.
    void listUnsavedRecords();
    std::optional<RecordingInfo> readRecord(const std::string& id) const;
    std::optional<std::string> readText(const std::string& id, std::string_view name) const;
    void finishRecycling(const RecordingInfo& recording, bool moved);

    MainQueue& m_mainQueue;
    // The moves to the Trash answer through it: a model that went posts nothing more.
    ReplyGate m_replies;
    SearchTextCache m_texts;
    // The search as last lower-cased, and what it was made from: the same search is asked
    // for every recording of a list.
    std::string m_searchLowered;
    std::optional<std::string> m_searchLoweredFrom;
    std::string m_searchFile; // the path `matchesSearch` looks up, kept for its memory
    // Where the search texts keep the files of each of `recordings`, by its place in the list.
    struct SearchPlaces {
        std::string id;
        std::optional<bool> named; // whether the id names a folder; none until checked
        SearchTextCache::Place notes, transcript;
    };
    std::vector<SearchPlaces> m_searchPlaces;
    std::string m_searchPlacesRoot; // the library they were found in
    std::vector<RecordingInfo> m_unsaved; // see `holdUnsavedRecord`
    std::shared_ptr<bool> m_life = std::make_shared<bool>(true);
};

// Whether a recording counts as shared for the team storage in use: shared under the current
// team's identity, or shared without one. Without a team sync, its own flag.
bool isSharedWithCurrentTeam(const RecordingInfo& info, const TeamSync* team);

} // namespace tovrin
