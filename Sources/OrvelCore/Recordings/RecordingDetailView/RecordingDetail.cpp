#include "OrvelCore/Recordings/RecordingDetailView/RecordingDetail.hpp"

#include "OrvelCore/Foundation/SummaryFailureCodes.hpp"
#include <algorithm>
#include <cmath>
#include <cctype>
#include <functional>

#include "OrvelCore/Foundation/CallApplications.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Handoff/HandoffContext.hpp"
#include "OrvelCore/Notes/SummaryDocument.hpp"
#include "OrvelCore/Notes/SummaryEngine.hpp"
#include "OrvelCore/Processing/SpeakerLabels.hpp"
#include "OrvelCore/Recordings/ShareSuggestions.hpp"
#include "OrvelCore/Transcription/RecordingTranscript.hpp"

namespace tovrin {

namespace DetailLayout {

bool isWide(double width) { return width >= wideWidth; }

double aspect(const RecordingInfo* info) {
    if (!info || info->width < 1 || info->height <= 0) return 1.6;
    return static_cast<double>(info->width) / static_cast<double>(info->height);
}

double playerHeight(bool audio, double aspect) {
    if (audio) return 158;
    return 320 / aspect + 8 + 24 + 24;
}

bool isRoomy(double height, bool audio, double aspect) { return height - playerHeight(audio, aspect) >= 260; }

double narrowMediaWidth(bool audio, double aspect) {
    if (audio) return 300;
    return std::min(aspect * 170, 300.0);
}

bool isScrolled(double offset) { return offset > 2; }

} // namespace DetailLayout

namespace {

constexpr std::string_view reviewInterrupted = "review_interrupted";

std::string trimmed(std::string_view text) {
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && isSpace(static_cast<unsigned char>(text[start]))) ++start;
    while (end > start && isSpace(static_cast<unsigned char>(text[end - 1]))) --end;
    return std::string(text.substr(start, end - start));
}

// Only valid UTF-8 is shown as text; anything else counts as unreadable.
bool isValidUtf8(std::string_view text) {
    std::size_t index = 0;
    while (index < text.size()) {
        const auto lead = static_cast<unsigned char>(text[index]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || index + length > text.size()) return false;
        for (std::size_t next = 1; next < length; ++next)
            if ((static_cast<unsigned char>(text[index + next]) & 0xC0) != 0x80) return false;
        index += length;
    }
    return true;
}

} // namespace

RecordingDetail::RecordingDetail(RecordingsModel& model, OpenRecording opened)
    : m_model(model)
    , m_opened(std::move(opened)) {}

std::optional<RecordingInfo> RecordingDetail::info() const {
    if (m_opened.team) return std::nullopt;
    for (const auto& record : m_model.recordings)
        if (record.id == m_opened.id) return record;
    return std::nullopt;
}

std::optional<SharedEntry> RecordingDetail::sharedEntry() const {
    if (!m_opened.team || !m_model.team) return std::nullopt;
    for (const auto& entry : m_model.team->shared())
        if (entry.id() == m_opened.id) return entry;
    return std::nullopt;
}

bool RecordingDetail::isAudio() const {
    if (const auto record = info()) return record->kind == RecordingInfo::Kind::audio;
    if (const auto entry = sharedEntry()) return entry->kind == RecordingInfo::Kind::audio;
    return false;
}

double RecordingDetail::aspect() const {
    const auto record = info();
    return DetailLayout::aspect(record ? &*record : nullptr);
}

std::optional<std::string> RecordingDetail::readText(std::string_view name) const {
    const auto file = m_model.library.file(m_opened.id, name);
    const auto stamp = regularFileStamp(file);
    const auto kept = m_texts.find(name);
    if (kept != m_texts.end()) {
        if (stamp && kept->second.stamp == *stamp) return kept->second.text;
        m_texts.erase(kept);
    }
    try {
        auto text = readFile(file, {.largest = RecordingLibrary::largestText(name)});
        if (!text) return std::nullopt;
        if (!isValidUtf8(*text)) {
            Log::warning("recordings: " + std::string(name) + " of " + m_opened.id + " is not UTF-8 text; it is not shown");
            text.reset();
        }
        // Kept under the stamp seen before the read: a change made while it was read shows
        // as a new stamp at the next look.
        if (stamp) m_texts.insert_or_assign(std::string(name), ReadText{*stamp, text});
        return text;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> RecordingDetail::summaryMarkdown() const {
    if (m_opened.team) return remoteSummary;
    const auto record = info();
    if (!record) return remoteSummary;
    if (record->summary != RecordingInfo::Stage::done) return std::nullopt;
    return readText("summary.md");
}

std::optional<std::string> RecordingDetail::transcriptMarkdown() const {
    if (m_opened.team) return remoteTranscript;
    const auto record = info();
    if (!record) return remoteTranscript;
    if (record->transcript != RecordingInfo::Stage::done) return std::nullopt;
    return readText("transcript.md");
}

bool RecordingDetail::isOverLimit(std::string_view name) const {
    std::error_code error;
    const auto size = std::filesystem::file_size(m_model.library.file(m_opened.id, name), error);
    return !error && size > RecordingLibrary::largestText(name);
}

bool RecordingDetail::isTooLong(StageNoteContent::Kind kind) const {
    const auto record = info();
    switch (kind) {
    case StageNoteContent::Kind::summary:
        if (!record) return remoteSummaryTooLong;
        return record->summary == RecordingInfo::Stage::done && isOverLimit("summary.md");
    case StageNoteContent::Kind::transcript:
        if (!record) return remoteTranscriptTooLong;
        return record->transcript == RecordingInfo::Stage::done && isOverLimit("transcript.md");
    }
    return false;
}

std::optional<std::string> RecordingDetail::provisionalNotes() const {
    const auto record = info();
    if (!record || record->summary == RecordingInfo::Stage::done) return std::nullopt;
    const RecordingLive& live = m_model.live;
    if (live.id() == record->id && !live.summary().empty()) return live.summary();
    if (record->summary == RecordingInfo::Stage::failed) return readText("provisional-notes.md");
    return std::nullopt;
}

std::optional<std::vector<TranscriptDocument::Paragraph>> RecordingDetail::liveTranscript() const {
    const auto record = info();
    if (!record || record->transcript == RecordingInfo::Stage::done) return std::nullopt;
    const RecordingLive& live = m_model.live;
    if (live.id() != record->id || live.segments().empty()) return std::nullopt;
    RecordingTranscript transcript;
    transcript.segments = live.segments();
    return TranscriptDocument::paragraphs(transcript.markdown(""));
}

std::optional<RecordingLive::Step> RecordingDetail::processingStep() const {
    const auto record = info();
    if (!record) return std::nullopt;
    if (const auto step = m_model.live.stepOf(record->id)) return step;
    if (record->duration == 0 && record->transcript == RecordingInfo::Stage::pending) return RecordingLive::Step::saving;
    if (record->transcript == RecordingInfo::Stage::running) return RecordingLive::Step::transcribing;
    if (record->summary == RecordingInfo::Stage::running) return RecordingLive::Step::summarizing;
    return std::nullopt;
}

double RecordingDetail::duration() const {
    if (m_mediaLength) return *m_mediaLength;
    if (const auto record = info()) return record->duration;
    if (const auto entry = sharedEntry()) return entry->duration;
    return 0;
}

bool RecordingDetail::setMediaLength(std::optional<double> seconds) {
    if (seconds == m_mediaLength) return false;
    m_mediaLength = seconds;
    return true;
}

std::optional<NoteTemplate::ID> RecordingDetail::templateID() const {
    if (const auto markdown = summaryMarkdown()) {
        const auto named = SummaryDocument::parse(*markdown).template_;
        if (named) {
            if (const auto id = fromRawValue<NoteTemplate::ID>(*named)) return id;
        }
    }
    const auto record = info();
    if (record && record->template_) {
        if (const auto id = fromRawValue<NoteTemplate::ID>(*record->template_)) return id;
    }
    std::optional<std::string> source;
    if (record) source = record->sourceBundleID;
    else if (const auto entry = sharedEntry()) source = entry->sourceBundleID;
    if (source && CallApplications::isCallApp(*source)) return NoteTemplate::ID::meeting;
    return std::nullopt;
}

std::vector<std::pair<double, std::string>> RecordingDetail::timedTasks() const {
    auto text = summaryMarkdown();
    if (!text) text = provisionalNotes();
    std::vector<std::pair<double, std::string>> tasks;
    if (!text) return tasks;
    for (const auto& [item, kind] : SummaryDocument::taskSections(SummaryDocument::parse(*text).sections)) {
        if (item.time) tasks.emplace_back(*item.time, item.text);
    }
    return tasks;
}

RecordingInfo::Stage RecordingDetail::remoteStage(bool available) const {
    if (!available) return RecordingInfo::Stage::skipped;
    if (remoteLoading) return RecordingInfo::Stage::running;
    return RecordingInfo::Stage::failed;
}

bool RecordingDetail::isLive() const {
    const auto record = info();
    const std::optional<std::string> id = record ? std::optional(record->id) : std::nullopt;
    return m_model.live.id() == id;
}

NotesColumnState RecordingDetail::notesState() const {
    if (summaryMarkdown()) return NotesColumnState::notes;
    const auto step = processingStep();
    if (provisionalNotes()) return step ? NotesColumnState::draft : NotesColumnState::interrupted;
    return step ? NotesColumnState::liveSteps : NotesColumnState::stageNote;
}

TranscriptColumnState RecordingDetail::transcriptState() const {
    if (transcriptMarkdown()) return TranscriptColumnState::transcript;
    if (liveTranscript()) return TranscriptColumnState::liveTranscript;
    const auto step = processingStep();
    if (!step || *step == RecordingLive::Step::summarizing) return TranscriptColumnState::stageNote;
    return TranscriptColumnState::liveSteps;
}

StageNoteInput RecordingDetail::notesStageNote() const {
    const auto record = info();
    if (!record) {
        const auto entry = sharedEntry();
        return {remoteStage(entry && entry->hasSummary), StageNoteContent::Kind::summary, true, true, std::nullopt, std::nullopt,
                remoteSummaryTooLong};
    }
    return {record->summary, StageNoteContent::Kind::summary, record->hasMicrophone, false, record->summaryFailure,
            record->summaryFailureCode, isTooLong(StageNoteContent::Kind::summary)};
}

StageNoteInput RecordingDetail::transcriptStageNote() const {
    const auto record = info();
    if (!record) {
        const auto entry = sharedEntry();
        return {remoteStage(entry && entry->hasTranscript), StageNoteContent::Kind::transcript, true, true, std::nullopt,
                std::nullopt, remoteTranscriptTooLong};
    }
    // A failed transcript's reason is kept as the reason the notes were not written.
    const bool failedTranscript = record->transcript == RecordingInfo::Stage::failed &&
                                  record->summaryFailureCode && *record->summaryFailureCode == noTranscriptCode;
    return {record->transcript, StageNoteContent::Kind::transcript, record->hasMicrophone, false,
            failedTranscript ? record->summaryFailure : std::nullopt, std::nullopt,
            isTooLong(StageNoteContent::Kind::transcript)};
}

std::optional<StageNoteInput> RecordingDetail::notesFailureNote() const {
    const auto record = info();
    if (!record || !record->summaryFailure || processingStep()) return std::nullopt;
    if (record->summaryFailureCode && *record->summaryFailureCode == noTranscriptCode) return std::nullopt;
    std::optional<std::string> text = record->summaryFailure;
    if (record->summaryFailureCode == reviewInterrupted)
        text = localized("The previous review was interrupted. Your saved notes have been kept.");
    return StageNoteInput{RecordingInfo::Stage::failed, StageNoteContent::Kind::summary, record->hasMicrophone, false, text,
                          record->summaryFailureCode, false};
}

StageNoteInput RecordingDetail::interruptedNote() const {
    const auto record = info();
    std::optional<std::string> text = record ? record->summaryFailure : std::nullopt;
    const std::optional<std::string> code = record ? record->summaryFailureCode : std::nullopt;
    if (code == reviewInterrupted) text = localized("The previous review was interrupted. Your provisional notes have been kept.");
    return {RecordingInfo::Stage::failed, StageNoteContent::Kind::summary, record ? record->hasMicrophone : true, false, text, code,
            false};
}

std::optional<std::string> RecordingDetail::engineLabel() const {
    const auto record = info();
    if (!record || record->summary != RecordingInfo::Stage::done || !record->summaryEngine) return std::nullopt;
    const auto engine = SummaryEngine::fromRawValue(*record->summaryEngine);
    if (!engine) return std::nullopt;
    if (*engine == SummaryEngine::included) return localized("Tovrin AI");
    return displayName(*engine, record->summaryModel);
}

bool RecordingDetail::templatePickerEnabled() const {
    return offersRegenerate();
}

bool RecordingDetail::offersRegenerate() const {
    const auto record = info();
    return record && !processingStep() && record->transcript == RecordingInfo::Stage::done;
}

std::optional<RecordingDetail::MeetingLine> RecordingDetail::meetingLine() const {
    const auto record = info();
    if (!record) return std::nullopt;
    const auto identity = MeetingIdentity::stored(record->meetingIdentity);
    if (!identity) return std::nullopt;
    auto text = identity->label(title);
    if (!text) return std::nullopt;
    return MeetingLine{identity->badge(), std::move(*text)};
}

std::optional<std::string> RecordingDetail::followUpSuggestion() const {
    if (!summaryMarkdown()) return std::nullopt;
    const auto id = templateID();
    const auto record = info();
    const std::optional<std::string> source = record ? record->sourceBundleID : std::nullopt;
    const bool callSource = source && CallApplications::isCallApp(*source);
    if (id == NoteTemplate::ID::meeting || callSource) {
        std::optional<std::vector<std::string>> others;
        if (const auto transcript = transcriptMarkdown()) {
            if (const auto roster = SpeakerLabels::markedSpeakers(*transcript)) others = roster->others;
        }
        if (NoteTemplate::isConversation(id, source, others)) return "Write a follow-up email";
        return std::nullopt;
    }
    if (!id) return "What was decided?";
    switch (*id) {
    case NoteTemplate::ID::note: return "Turn it into a to-do list";
    case NoteTemplate::ID::review:
    case NoteTemplate::ID::bug: return "Draft the ticket";
    case NoteTemplate::ID::walkthrough: return "Write it up as a guide";
    case NoteTemplate::ID::custom:
    case NoteTemplate::ID::meeting: return "What was decided?";
    }
    return "What was decided?";
}

std::optional<AskBarDock> RecordingDetail::askDock(std::function<void()> copyNotes) const {
    if (m_opened.team) return std::nullopt;
    AskBarDock dock;
    dock.suggestion = followUpSuggestion();
    if (dock.suggestion == "Write a follow-up email") dock.suggestionLabel = "Write follow-up email";
    const bool notes = summaryMarkdown().has_value();
    dock.placeholder = notes ? "Ask about these notes" : "Ask about this recording";
    if (notes) dock.action = AskBarAction{"Copy notes", "Copied", "doc.on.doc", "Copy the notes, formatted (Ctrl+Shift+C)", std::move(copyNotes)};
    dock.scope = m_opened.id;
    dock.includeTeam = false;
    dock.width = 620;
    dock.trailing = 40;
    dock.alignment = AskBarAlignment::center;
    return dock;
}

std::optional<std::filesystem::path> RecordingDetail::videoFile() const {
    const auto record = info();
    if (!record || record->videoFile.empty()) return std::nullopt;
    try {
        return m_model.library.file(record->id, record->videoFile);
    } catch (const std::exception&) {
        Log::warning("recordings: the media file name of " + record->id + " is refused");
        return std::nullopt;
    }
}

std::optional<std::filesystem::path> RecordingDetail::mediaToPlay() const {
    auto file = videoFile();
    std::error_code ignored;
    if (!file || !std::filesystem::is_regular_file(*file, ignored)) return std::nullopt;
    return file;
}

const RecordingDetail::ParsedNotes* RecordingDetail::parsedNotes() const {
    auto markdown = summaryMarkdown();
    if (!markdown) {
        m_parsed.reset();
        return nullptr;
    }
    if (!m_parsed || m_parsed->markdown != *markdown) {
        ParsedNotes parsed{.markdown = std::move(*markdown)};
        parsed.items = EvidenceItem::items(parsed.markdown);
        parsed.noteTexts = SummaryDocument::highlights(SummaryDocument::parse(parsed.markdown)).noteTexts;
        m_parsed = std::move(parsed);
    }
    return &*m_parsed;
}

std::vector<EvidenceItem> RecordingDetail::evidenceItems() const {
    const ParsedNotes* notes = parsedNotes();
    return notes ? notes->items : std::vector<EvidenceItem>{};
}

bool RecordingDetail::isNotesItem(const std::string& text) const {
    const ParsedNotes* notes = parsedNotes();
    return notes && notes->noteTexts.contains(text);
}

std::optional<EvidenceItem> RecordingDetail::focusedItem() const {
    if (!focus) return std::nullopt;
    const ParsedNotes* notes = parsedNotes();
    if (!notes) return std::nullopt;
    for (const auto& item : notes->items)
        if (item.number == *focus) return item;
    return std::nullopt;
}

std::optional<EvidenceItem> RecordingDetail::posterMoment() const {
    if (auto focused = focusedItem()) return focused;
    const ParsedNotes* notes = parsedNotes();
    if (!notes || notes->items.empty()) return std::nullopt;
    const auto tasks = SummaryDocument::taskSections(SummaryDocument::parse(notes->markdown).sections);
    if (!tasks.empty()) {
        if (auto matched = EvidenceItem::matching(tasks.front().first.text, tasks.front().first.time, notes->items))
            return matched;
    }
    return notes->items.front();
}

bool RecordingDetail::followPlayhead(double time) {
    const ParsedNotes* notes = parsedNotes();
    const EvidenceItem* chosen = nullptr;
    if (notes) {
        for (const auto& item : notes->items) {
            if (item.time > time + 0.5) continue;
            if (!chosen || item.time > chosen->time) chosen = &item;
        }
    }
    const std::optional<int> next = chosen ? std::optional(chosen->number) : std::nullopt;
    if (next == focus) return false;
    focus = next;
    return true;
}

void RecordingDetail::focusExactTime(double time) {
    const ParsedNotes* notes = parsedNotes();
    if (!notes) return;
    for (const auto& item : notes->items) {
        if (item.time == time) {
            focus = item.number;
            return;
        }
    }
}

void RecordingDetail::toggleTask(const std::string& key) {
    selecting = true;
    if (!selected.erase(key)) selected.insert(key);
    if (selected.empty()) selecting = false;
}

void RecordingDetail::clearSelection() {
    selected.clear();
    selecting = false;
}

void RecordingDetail::selectAll(const std::string& markdown) {
    selected.clear();
    for (const auto& [item, kind] : SummaryDocument::taskSections(SummaryDocument::parse(markdown).sections))
        selected.insert(HandoffContext::momentKey(item.text, item.time));
    selecting = true;
}

void RecordingDetail::applyPreviewSelection(const std::set<std::string>& texts) {
    selected.clear();
    if (const auto markdown = summaryMarkdown()) {
        for (const auto& [item, kind] : SummaryDocument::taskSections(SummaryDocument::parse(*markdown).sections))
            if (texts.contains(item.text)) selected.insert(HandoffContext::momentKey(item.text, item.time));
    }
    selecting = !texts.empty();
}

std::vector<HandoffTask> RecordingDetail::selectedTasks() const {
    std::vector<HandoffTask> tasks;
    const auto markdown = summaryMarkdown();
    if (!markdown) return tasks;
    const auto record = info();
    const std::set<std::string> done = record ? std::set<std::string>(record->doneChanges.begin(), record->doneChanges.end())
                                              : std::set<std::string>{};
    for (const auto& [item, kind] : SummaryDocument::taskSections(SummaryDocument::parse(*markdown).sections)) {
        if (!selected.contains(HandoffContext::momentKey(item.text, item.time))) continue;
        tasks.push_back({item.text, item.time, kind, done.contains(item.text), std::nullopt, item.byline()});
    }
    return tasks;
}

void RecordingDetail::setDetailsExpanded(bool expanded) {
    if (expanded) expandedDetails.insert(m_opened);
    else expandedDetails.erase(m_opened);
}

void RecordingDetail::loadTitle() {
    if (const auto record = info()) {
        title = record->title.empty() ? record->displayTitle() : record->title;
        shownTitle = title;
        return;
    }
    if (const auto entry = sharedEntry()) title = entry->title;
}

void RecordingDetail::followDisplayTitle() {
    const auto record = info();
    if (!record || title != shownTitle) return;
    title = record->displayTitle();
    shownTitle = title;
}

bool RecordingDetail::updateRecord(const std::function<void(RecordingInfo&)>& change) const {
    try {
        // A recording whose stop the disk had no room for is changed in the record the program
        // holds for it, written whole: the one on the disk is still the start's.
        std::optional<RecordingInfo> held = m_model.unsavedRecord(m_opened.id);
        if (!held) {
            const auto text =
                readFile(m_model.library.file(m_opened.id, "recording.json"), {.largest = RecordingLibrary::largestRecord});
            if (!text) return false;
            held = RecordingInfo::decode(*text);
        }
        RecordingInfo& stored = *held;
        change(stored);
        m_model.library.save(stored);
        return true;
    } catch (const std::exception& error) {
        Log::warning("recordings: the record of " + m_opened.id + " could not be changed: " + error.what());
        return false;
    }
}

std::optional<std::string> RecordingDetail::commitTitle() {
    const auto record = info();
    if (!record || title == shownTitle) return std::nullopt;
    const std::string edited = trimmed(title);
    if (edited.empty() || edited == record->displayTitle() || edited == record->title) return std::nullopt;
    if (!updateRecord([&](RecordingInfo& stored) { stored.title = edited; })) {
        // Nothing was saved: the title field goes back to what is stored.
        title = shownTitle;
        return localized("The title could not be saved.");
    }
    shownTitle = edited;
    title = edited;
    const std::string id = record->id;
    m_model.reload();
    if (m_model.onTitleChanged) m_model.onTitleChanged(id);
    return std::nullopt;
}

std::optional<HandoffContext> RecordingDetail::handoffContext() const {
    if (const auto record = info()) return m_model.handoffContext(*record);
    const auto entry = sharedEntry();
    if (!entry || !remoteSummary) return std::nullopt;
    HandoffContext context;
    context.id = entry->id();
    context.title = entry->title;
    context.date = entry->createdAt;
    context.duration = entry->duration;
    context.source = entry->source;
    context.document = SummaryDocument::parse(*remoteSummary);
    if (remoteTranscript) context.transcript = TranscriptDocument::paragraphs(*remoteTranscript);
    context.team = true;
    if (m_model.defaults) {
        const auto sent = RecordingInfo::teamSentTasks(entry->id(), *m_model.defaults);
        context.sent = HandoffContext::sentTargets(sent);
        context.sentMoments = HandoffContext::sentMomentsFrom(sent);
    }
    return context;
}

std::vector<std::string> RecordingDetail::shareSuggestions(const std::vector<std::string>& roster,
                                                           std::string_view me) const {
    const auto record = info();
    if (!record || !m_model.team) return {};
    if (!m_model.team->previewing() && !m_model.team->hasStorage()) return {};
    if (record->shareHintDismissed || m_model.isShared(*record) || processingStep()) return {};
    const auto notes = summaryMarkdown();
    if (!notes) return {};
    const std::string searched = *notes + "\n" + transcriptMarkdown().value_or("");
    // The user's own entries carry the names he had when he shared them: none of them is
    // someone else to share with.
    std::vector<std::string> candidates = roster;
    std::vector<std::string> myNames{std::string(me)};
    for (const SharedEntry& entry : m_model.team->shared())
        (m_model.team->isOwn(entry) ? myNames : candidates).push_back(entry.member);
    return tovrin::shareSuggestions(searched, candidates, myNames);
}

std::optional<std::string> RecordingDetail::dismissShareHint() {
    if (!info()) return std::nullopt;
    if (!updateRecord([](RecordingInfo& stored) { stored.shareHintDismissed = true; }))
        return localized("The recording could not be saved.");
    m_model.reload();
    return std::nullopt;
}

std::optional<std::string> RecordingDetail::pickTemplate(const std::optional<std::string>& name) {
    const auto record = info();
    if (!record) return std::nullopt;
    if (!updateRecord([&](RecordingInfo& stored) { stored.template_ = name; }))
        return localized("The note template could not be saved.");
    const std::string id = record->id;
    m_model.reload();
    if (m_model.onRedoNotes) m_model.onRedoNotes(id);
    return std::nullopt;
}

} // namespace tovrin
