#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Notes/SummaryDocument.hpp"
#include "OrvelCore/Recordings/RecordingDetailView/ChangeRow.hpp"

namespace tovrin {

class RecordingsModel;
class SearchTextCache;
class UserDefaults;

// One task or bug taken from the notes of an own recording. Two items of one recording with
// the same text share a key, and so one done state.
struct TaskEntry {
    std::string text;
    std::optional<double> time;
    SummaryDocument::Kind kind = SummaryDocument::Kind::tasks;
    bool done = false;
    // The recording as it was gathered, shared by every entry of its notes: a redraw gathers
    // thousands of entries, and a copy of the record each would cost more than the rest.
    // Never null; an entry made without one has an empty record.
    std::shared_ptr<const RecordingInfo> recording = noRecording();
    std::optional<std::string> assignment; // owner and due date, " · " between

    // The recording's id, "|" and the task text.
    std::string key() const;
    // Equal records count as the same, shared or not.
    bool operator==(const TaskEntry& other) const;

    static const std::shared_ptr<const RecordingInfo>& noRecording();
};

// The "Your tasks" block of the home screen: the tasks of the finished notes, filtered to the
// pending or the completed ones, collapsed to a few until the user asks for all, grouped by
// recording or by day. A task just ticked lingers for a moment in the list it was ticked in.
// The filter and the grouping persist in the user defaults. Main thread only.
class TaskList {
public:
    static constexpr std::string_view doneFilterKey = "tasks.filter.done";
    static constexpr std::string_view groupingKey = "tasks.grouping";
    static constexpr std::chrono::milliseconds linger{1500};
    static constexpr std::chrono::milliseconds fadeOut{200};
    static constexpr std::size_t perRecordingLimit = 2;
    static constexpr std::size_t recordingsLimit = 3;
    static constexpr std::size_t totalLimit = 4;

    // Every task of the records whose notes are done, in the records' order and then the notes'
    // order. A summary.md that cannot be read, or is not UTF-8, gives nothing. The files are read
    // through `texts`, which answers as a fresh read would without reading unchanged files.
    //
    // `parsed`, when given, keeps the task items of each notes file until the cache reads the
    // file again, so a redraw over unchanged notes parses nothing, and the shared record its
    // entries carry until the record changes, so a redraw over unchanged records copies none.
    using TaskItems = std::vector<std::pair<SummaryDocument::Item, SummaryDocument::Kind>>;
    struct ParsedNotes {
        struct Kept {
            std::uint64_t version = 0;
            TaskItems items;
            std::shared_ptr<const RecordingInfo> record;
        };
        std::unordered_map<std::string, Kept> byFile;
    };
    static std::vector<TaskEntry> gatherTasks(const std::vector<RecordingInfo>& recordings,
                                              const RecordingLibrary& library, SearchTextCache& texts,
                                              ParsedNotes* parsed = nullptr);
    // The leading selection: at most `perRecording` of one recording, `recordings` recordings
    // and `total` entries in all.
    static std::vector<TaskEntry> collapse(const std::vector<TaskEntry>& entries, std::size_t perRecording,
                                           std::size_t recordings, std::size_t total);
    struct Group {
        std::string key; // the recording's id, or the day's label
        std::vector<TaskEntry> entries;
        bool operator==(const Group&) const = default;
    };
    // Runs of entries with the same key, in order: by recording, or by the local day of the
    // recording's start ("Tue, Mar 4" in the interface locale).
    static std::vector<Group> groups(const std::vector<TaskEntry>& entries, bool byDay);
    struct Counts {
        std::size_t pending = 0;
        std::size_t completed = 0;
        bool operator==(const Counts&) const = default;
    };
    static Counts counts(const std::vector<TaskEntry>& entries);

    TaskList(RecordingsModel& model, MainQueue& mainQueue);
    ~TaskList();
    TaskList(const TaskList&) = delete;
    TaskList& operator=(const TaskList&) = delete;

    // false: pending tasks; true: completed ones. Choosing a filter collapses the list again.
    bool showsDone() const;
    void setShowsDone(bool done);
    // "date" groups by day; anything else by recording.
    std::string groupingRaw() const;
    void setGrouping(const std::string& raw);
    bool byDay() const { return groupingRaw() == "date"; }
    std::string groupingLabel() const; // "By date" or "By recording", localised

    bool showsAll() const { return m_showsAll; }
    void toggleShowsAll();
    const std::set<std::string>& lingering() const { return m_lingering; }

    // What the block shows now. The tasks are gathered again once the model has read its records
    // again (every change to a notes file the program makes is followed by one, a tick's too) or
    // a choice of the list changed; a redraw in between is given the content made before.
    struct ShowAll {
        std::size_t more = 0; // the visible tasks the collapse leaves out
        bool expanded = false;
        bool operator==(const ShowAll&) const = default;
    };
    struct Content {
        Counts counts;
        bool showsControls = false;
        std::optional<std::string> emptyMessage; // localised
        std::vector<Group> groups;
        std::optional<ShowAll> showAll;
        bool operator==(const Content&) const = default;
    };
    Content content() const;
    // The tabs' and the show-all button's texts, localised.
    static std::string pendingTitle();
    static std::string completedTitle();
    static std::string moreText(std::size_t more);
    static std::string showAllTitle(bool expanded);

    // A click on a task's box: the record's done list changes, and the task stays in the list
    // it was ticked in for 1.5 s (a second tick meanwhile undoes the first and it stays).
    void tick(const TaskEntry& entry);

    // The row of a task: text, time, box, caption ("Bug", the recording's title when grouped by
    // day, where it was sent), opening its recording at its time.
    ChangeRow row(const TaskEntry& entry);
    std::optional<std::string> caption(const TaskEntry& entry) const;
    // The header of a group by recording: its first entry's recording, opened without a seek.
    ChangeSourceHeader header(const Group& group) const;

    // A lingering task's time is up: its rows may fade out (0.2 s, easing out) before
    // `finished` redraws the list without it. Without it the list redraws at once.
    std::function<void(const std::string& key, std::function<void()> finished)> onLeave;

    // The lingering keys or a setting changed; the model's `changed` tells of new records.
    Signal<> changed;

private:
    RecordingsModel& m_model;
    MainQueue& m_mainQueue;
    bool m_showsAll = false;
    std::set<std::string> m_lingering;
    std::vector<MainQueue::TimerID> m_removals;
    // Without user defaults the choices live here.
    bool m_showsDone = false;
    std::string m_grouping = "recording";
    mutable ParsedNotes m_parsed;
    // What `content` was last made from, and what it made.
    struct Basis {
        std::uint64_t recordingsRead = 0;
        bool showsDone = false;
        bool showsAll = false;
        bool byDay = false;
        std::set<std::string> lingering;
        bool operator==(const Basis&) const = default;
    };
    Basis basis() const;
    mutable std::optional<Basis> m_contentBasis;
    mutable Content m_content;
    Content makeContent() const;
};

} // namespace tovrin
