#include "OrvelCore/Recordings/RecordingsHome/TaskList.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Meetings/MeetingIdentity.hpp"
#include "OrvelCore/Recordings/NotesContent.hpp"
#include "OrvelCore/Recordings/RecordingsModel.hpp"
#include "OrvelCore/Recordings/SearchTextCache.hpp"
#include "OrvelCore/Theme/DateTimeLabel.hpp"

namespace tovrin {

std::string TaskEntry::key() const { return recording->id + "|" + text; }

bool TaskEntry::operator==(const TaskEntry& other) const {
    return text == other.text && time == other.time && kind == other.kind && done == other.done &&
           assignment == other.assignment && (recording == other.recording || *recording == *other.recording);
}

const std::shared_ptr<const RecordingInfo>& TaskEntry::noRecording() {
    static const auto empty = std::make_shared<const RecordingInfo>();
    return empty;
}

namespace {

// Parses notes into task items while the rest are being read. A first gathering reads and
// parses every notes file of the library, and the parse costs about as much as the reading:
// past a few dozen files a few helper threads parse what has been read while this thread reads
// on (the parse touches nothing but its own text and items). The helpers start only once texts
// wait, so a gathering that finds every file parsed already starts none. A text handed over
// stays as it is until `finish`: the cache replaces a text only when its file is read again, and
// a gathering reads each file once.
class ParsePipeline {
public:
    // `expected`: how many texts may come.
    explicit ParsePipeline(std::size_t expected) {
        constexpr std::size_t filesPerHelper = 64;
        constexpr std::size_t mostHelpers = 3;
        const unsigned cores = std::thread::hardware_concurrency();
        m_mostHelpers = std::min<std::size_t>({expected / filesPerHelper, cores > 1 ? cores - 1 : 0, mostHelpers});
        m_threads.reserve(m_mostHelpers);
    }
    ~ParsePipeline() { close(); } // the helpers stop and are joined, a failure dropped

    ParsePipeline(const ParsePipeline&) = delete;
    ParsePipeline& operator=(const ParsePipeline&) = delete;

    // Waking a helper costs a system call, about what reading a file costs: one is woken only
    // when a few texts wait for it.
    void add(const std::string* notes, TaskList::TaskItems* items) {
        constexpr std::size_t textsPerWake = 8;
        bool wake = false;
        std::size_t added = 0;
        {
            const std::lock_guard lock(m_mutex);
            m_work.emplace_back(notes, items);
            added = m_work.size();
            wake = m_waiting > 0 && m_work.size() - m_next >= textsPerWake;
        }
        if (wake) m_ready.notify_one();
        if (m_threads.size() < m_mostHelpers && added >= textsPerWake * (m_threads.size() + 1))
            m_threads.emplace_back([this] { drain(); });
    }

    // Parses what is left here too, waits for the helpers and rethrows the first failure.
    void finish() {
        {
            const std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_ready.notify_all();
        drain();
        close();
        if (m_failure) std::rethrow_exception(m_failure);
    }

private:
    using Work = std::pair<const std::string*, TaskList::TaskItems*>;

    // The next text to parse; none once the pipeline is closed and every text taken.
    std::optional<Work> take() {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_ready.wait(lock, [this] { return m_next < m_work.size() || m_closed; });
        --m_waiting;
        if (m_next == m_work.size()) return std::nullopt;
        return m_work[m_next++];
    }

    void drain() {
        while (const auto work = take()) {
            try {
                *work->second = SummaryDocument::tasks(*work->first);
            } catch (...) {
                const std::lock_guard lock(m_mutex);
                if (!m_failure) m_failure = std::current_exception();
            }
        }
    }

    void close() {
        {
            const std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_ready.notify_all();
        m_threads.clear(); // joins
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<Work> m_work;
    std::size_t m_next = 0;
    std::size_t m_waiting = 0; // helpers waiting for texts
    std::size_t m_mostHelpers = 0;
    bool m_closed = false;
    std::exception_ptr m_failure;
    std::vector<std::jthread> m_threads; // last: joined before the rest goes
};

} // namespace

std::vector<TaskEntry> TaskList::gatherTasks(const std::vector<RecordingInfo>& recordings,
                                             const RecordingLibrary& library, SearchTextCache& texts,
                                             ParsedNotes* parsed) {
    // The notes of each recording are read first, then the ones not parsed yet are parsed,
    // then the entries made in one allocation, sharing one copy of their record.
    struct Found {
        const RecordingInfo* record;
        TaskItems* items;
        ParsedNotes::Kept* kept; // null without `parsed`
    };
    std::vector<TaskItems> freshItems;
    std::vector<Found> found;
    // Where each recording's items went: notes listed twice are not read again while parsed.
    std::unordered_map<std::string_view, std::size_t> foundByID;
    {
        const SearchTextCache::Pass pass(texts, library.root.native());
        if (!parsed) freshItems.reserve(recordings.size()); // the items stay where they are made
        ParsePipeline toParse(recordings.size());
        for (const RecordingInfo& record : recordings) {
            if (record.summary != RecordingInfo::Stage::done) continue;
            std::filesystem::path file;
            try {
                file = library.folder(record.id) / "summary.md";
            } catch (const std::exception&) {
                continue; // an id that names no single folder has no notes to read
            }
            if (const auto listed = foundByID.find(record.id); listed != foundByID.end()) {
                Found again = found[listed->second];
                again.record = &record;
                found.push_back(again);
                continue;
            }
            std::uint64_t version = 0;
            const std::string* notes = texts.originalText(file, &version);
            if (!notes) {
                if (parsed) parsed->byFile.erase(file.native());
                continue;
            }
            if (parsed) {
                auto& kept = parsed->byFile[file.native()];
                if (kept.version != version || version == 0) {
                    kept.version = version;
                    toParse.add(notes, &kept.items);
                }
                found.push_back({&record, &kept.items, &kept});
            } else {
                TaskItems& items = freshItems.emplace_back();
                toParse.add(notes, &items);
                found.push_back({&record, &items, nullptr});
            }
            foundByID.emplace(record.id, found.size() - 1);
        }
        toParse.finish();
    }
    std::size_t count = 0;
    for (const Found& one : found) count += one.items->size();
    std::vector<TaskEntry> entries;
    entries.reserve(count);
    for (const auto& [record, items, kept] : found) {
        if (items->empty()) continue;
        std::shared_ptr<const RecordingInfo> shared;
        if (kept) {
            if (!kept->record || *kept->record != *record) kept->record = std::make_shared<const RecordingInfo>(*record);
            shared = kept->record;
        } else {
            shared = std::make_shared<const RecordingInfo>(*record);
        }
        for (const auto& [item, kind] : *items) {
            TaskEntry& entry = entries.emplace_back();
            entry.text = item.text;
            entry.time = item.time;
            entry.kind = kind;
            entry.done = std::find(record->doneChanges.begin(), record->doneChanges.end(), item.text) !=
                         record->doneChanges.end();
            entry.recording = shared;
            entry.assignment = item.byline();
        }
    }
    return entries;
}

std::vector<TaskEntry> TaskList::collapse(const std::vector<TaskEntry>& entries, std::size_t perRecording,
                                          std::size_t recordings, std::size_t total) {
    std::vector<TaskEntry> kept;
    std::map<std::string, std::size_t> perID;
    for (const TaskEntry& entry : entries) {
        if (kept.size() >= total) break;
        auto found = perID.find(entry.recording->id);
        if (found != perID.end()) {
            if (found->second >= perRecording) continue;
            ++found->second;
        } else {
            if (perID.size() >= recordings) continue;
            perID.emplace(entry.recording->id, 1);
        }
        kept.push_back(entry);
    }
    return kept;
}

std::vector<TaskList::Group> TaskList::groups(const std::vector<TaskEntry>& entries, bool byDay) {
    std::vector<Group> made;
    for (const TaskEntry& entry : entries) {
        const std::string key = byDay ? dayLabel(entry.recording->createdAt) : entry.recording->id;
        if (made.empty() || made.back().key != key) made.push_back({key, {}});
        made.back().entries.push_back(entry);
    }
    return made;
}

TaskList::Counts TaskList::counts(const std::vector<TaskEntry>& entries) {
    Counts counts;
    for (const TaskEntry& entry : entries) ++(entry.done ? counts.completed : counts.pending);
    return counts;
}

TaskList::TaskList(RecordingsModel& model, MainQueue& mainQueue)
    : m_model(model)
    , m_mainQueue(mainQueue) {}

TaskList::~TaskList() {
    for (const auto removal : m_removals) m_mainQueue.cancel(removal);
}

bool TaskList::showsDone() const {
    if (!m_model.defaults) return m_showsDone;
    const auto value = m_model.defaults->value(doneFilterKey);
    return value && value->is_boolean() && value->get<bool>();
}

void TaskList::setShowsDone(bool done) {
    if (m_model.defaults)
        m_model.defaults->set(doneFilterKey, done);
    else
        m_showsDone = done;
    m_showsAll = false;
    changed.emit();
}

std::string TaskList::groupingRaw() const {
    if (!m_model.defaults) return m_grouping;
    const auto value = m_model.defaults->value(groupingKey);
    if (!value || !value->is_string()) return "recording";
    return value->get<std::string>();
}

void TaskList::setGrouping(const std::string& raw) {
    if (m_model.defaults)
        m_model.defaults->set(groupingKey, raw);
    else
        m_grouping = raw;
    changed.emit();
}

std::string TaskList::groupingLabel() const { return localized(byDay() ? "By date" : "By recording"); }

void TaskList::toggleShowsAll() {
    m_showsAll = !m_showsAll;
    changed.emit();
}

TaskList::Basis TaskList::basis() const {
    return {m_model.recordingsRead, showsDone(), m_showsAll, byDay(), m_lingering};
}

TaskList::Content TaskList::content() const {
    Basis now = basis();
    if (m_contentBasis != now) {
        m_content = makeContent();
        m_contentBasis = std::move(now);
    }
    return m_content;
}

TaskList::Content TaskList::makeContent() const {
    Content content;
    auto all = gatherTasks(m_model.recordings, m_model.library, m_model.searchTexts(), &m_parsed);
    content.counts = counts(all);
    content.showsControls = !all.empty();
    const bool done = showsDone();
    std::vector<TaskEntry> visible;
    visible.reserve(all.size());
    for (TaskEntry& entry : all) {
        if (entry.done == done || (!m_lingering.empty() && m_lingering.contains(entry.key())))
            visible.push_back(std::move(entry));
    }
    if (visible.empty()) {
        if (all.empty())
            content.emptyMessage = localized("Tasks from your recordings show up here");
        else
            content.emptyMessage = localized(done ? "Nothing done yet" : "All done");
        return content;
    }
    const auto collapsed = collapse(visible, perRecordingLimit, recordingsLimit, totalLimit);
    if (collapsed.size() < visible.size()) content.showAll = ShowAll{visible.size() - collapsed.size(), m_showsAll};
    content.groups = groups(m_showsAll ? visible : collapsed, byDay());
    return content;
}

std::string TaskList::pendingTitle() { return localized("Pending tasks"); }
std::string TaskList::completedTitle() { return localized("Completed tasks"); }
std::string TaskList::moreText(std::size_t more) { return localizedFormat("%d more", {std::to_string(more)}); }
std::string TaskList::showAllTitle(bool expanded) { return localized(expanded ? "Show Less" : "Show All Tasks"); }

void TaskList::tick(const TaskEntry& entry) {
    m_model.toggleDone(entry.recording->id, entry.text);
    const std::string key = entry.key();
    if (m_lingering.erase(key) > 0) {
        changed.emit();
        return;
    }
    m_lingering.insert(key);
    // The removal is never called off: it takes the key out when it fires, even when a later
    // tick put the key back meanwhile.
    auto removal = std::make_shared<MainQueue::TimerID>();
    *removal = m_mainQueue.after(linger, [this, key, removal] {
        std::erase(m_removals, *removal);
        if (m_lingering.erase(key) == 0) return;
        if (onLeave)
            onLeave(key, [this] { changed.emit(); });
        else
            changed.emit();
    });
    m_removals.push_back(*removal);
    changed.emit();
}

std::optional<std::string> TaskList::caption(const TaskEntry& entry) const {
    std::vector<std::string> parts;
    if (entry.kind == SummaryDocument::Kind::bugs) parts.push_back(localized("Bug"));
    if (byDay()) parts.push_back(entry.recording->displayTitle());
    if (const auto sent = entry.recording->sentTasks.find(entry.text); sent != entry.recording->sentTasks.end()) {
        if (auto label = sentTasksLabel(sent->second)) parts.push_back(std::move(*label));
    }
    if (parts.empty()) return std::nullopt;
    std::string joined;
    for (const auto& part : parts) {
        if (!joined.empty()) joined += " \u00B7 ";
        joined += part;
    }
    return joined;
}

ChangeRow TaskList::row(const TaskEntry& entry) {
    ChangeRow row;
    row.text = entry.text;
    row.time = entry.time;
    row.done = entry.done;
    const std::string id = entry.recording->id;
    RecordingsModel* model = &m_model;
    row.toggle = [this, entry] { tick(entry); };
    row.seek = [model, id](double seconds) { model->open(id, false, seconds); };
    row.caption = caption(entry);
    row.open = [model, id, time = entry.time] { model->open(id, false, time); };
    row.selectable = true;
    return row;
}

ChangeSourceHeader TaskList::header(const Group& group) const {
    ChangeSourceHeader header;
    if (group.entries.empty()) return header;
    const RecordingInfo& record = *group.entries.front().recording;
    header.bundleID = record.sourceBundleID;
    header.title = record.displayTitle();
    header.meetingIdentity = MeetingIdentity::stored(record.meetingIdentity);
    RecordingsModel* model = &m_model;
    header.open = [model, id = record.id] { model->open(id, false, std::nullopt); };
    return header;
}

} // namespace tovrin
