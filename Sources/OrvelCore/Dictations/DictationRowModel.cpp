#include "OrvelCore/Dictations/DictationRowModel.hpp"

#include <algorithm>

#include "OrvelCore/Dictations/DictationsList.hpp"
#include "OrvelCore/Dictations/KeptLabel.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Theme/DateTimeLabel.hpp"

namespace tovrin {
namespace {

const RecordingInfo* listedRecording(const DictationsPage& page, const std::string& id) {
    const auto found = std::find_if(page.recordings.begin(), page.recordings.end(),
                                    [&](const RecordingInfo& recording) { return recording.id == id; });
    return found == page.recordings.end() ? nullptr : &*found;
}

// The media file of the voice note `noteID`: the listed record's, else the one on disk.
std::optional<std::filesystem::path> voiceNoteAudio(const DictationsPage& page, const std::string& noteID) {
    if (!Paths::isSingleComponent(noteID)) {
        Log::info("dictations: a voice note id that is not a plain folder name was left alone");
        return std::nullopt;
    }
    std::optional<RecordingInfo> recording;
    if (const RecordingInfo* listed = listedRecording(page, noteID)) recording = *listed;
    else recording = page.library.load(noteID);
    if (!recording || recording->videoFile.empty()) return std::nullopt;
    try {
        return page.library.file(recording->id, recording->videoFile);
    } catch (const PathError&) {
        Log::info("dictations: a voice note's media name that is not a plain file name was left alone");
        return std::nullopt;
    }
}

} // namespace

DictationRowModel::DictationRowModel(const DictationsPage& page, DictationHistory::Entry entry,
                                     DictationAudioPlayer& audio, Pasteboard& pasteboard, MainQueue& mainQueue)
    : m_page(page)
    , m_entry(std::move(entry))
    , m_audio(audio)
    , m_pasteboard(pasteboard)
    , m_mainQueue(mainQueue) {
    if (isVoiceNote() && m_entry.noteID) {
        m_audioURL = voiceNoteAudio(m_page, *m_entry.noteID);
        if (listedRecording(m_page, *m_entry.noteID)) m_voiceNoteID = m_entry.noteID;
    } else if (m_page.dictationHistory && m_entry.audioFile && !m_entry.audioFile->empty()) {
        m_audioURL = m_page.dictationHistory->audioItem(*m_entry.audioFile);
    }
    m_audioChanged = m_audio.changed.connect([this] { changed.emit(); });
}

DictationRowModel::~DictationRowModel() {
    for (const auto timer : m_copyTimers) m_mainQueue.cancel(timer);
}

std::string DictationRowModel::text() const { return shownDictationText(m_entry); }

std::string DictationRowModel::keptText() const { return keptLabel(m_entry); }

std::string DictationRowModel::time() const { return timeOfDayLabel(m_entry.date); }

std::string DictationRowModel::moment() const {
    return localizedFormat("%@ on %@", {time(), dayLabel(m_entry.date)});
}

bool DictationRowModel::isPlaying() const { return m_audioURL && m_audio.playing() == m_audioURL; }

std::string DictationRowModel::playTitle() const { return localized(isPlaying() ? "Pause" : "Play"); }

std::string DictationRowModel::copyTitle() const { return localized(m_copied ? "Copied" : "Copy"); }

std::optional<std::string> DictationRowModel::expandTitle() const {
    if (m_expanded) return localized("Show less");
    if (m_truncated) return localized("Show more");
    return std::nullopt;
}

namespace {

// The name of a row's button, by the kind of the row: "Copy dictation of 10:42 on Tue, Mar 4".
std::string buttonName(bool voiceNote, std::string_view dictationKey, std::string_view voiceNoteKey,
                       const std::string& moment) {
    return localizedFormat(voiceNote ? voiceNoteKey : dictationKey, {moment});
}

} // namespace

std::string DictationRowModel::accessibleName() const {
    const std::string shown = m_entry.reason == SaveReason::secureField ? localized("Password field") : text();
    // The kind first: a dictation is copied by Return, a voice note opens its page.
    return buttonName(isVoiceNote(), "Dictation of %@", "Voice note of %@", moment()) + ", " + shown;
}

std::string DictationRowModel::copyAccessibleName() const {
    return buttonName(isVoiceNote(), "Copy dictation of %@", "Copy voice note of %@", moment());
}

std::string DictationRowModel::playAccessibleName() const {
    if (isPlaying()) return buttonName(isVoiceNote(), "Pause dictation of %@", "Pause voice note of %@", moment());
    return buttonName(isVoiceNote(), "Play dictation of %@", "Play voice note of %@", moment());
}

std::string DictationRowModel::openAccessibleName() const {
    return localizedFormat("Open voice note of %@", {moment()});
}

std::optional<std::string> DictationRowModel::expandAccessibleName() const {
    if (m_expanded)
        return buttonName(isVoiceNote(), "Show less of dictation of %@", "Show less of voice note of %@", moment());
    if (m_truncated)
        return buttonName(isVoiceNote(), "Show more of dictation of %@", "Show more of voice note of %@", moment());
    return std::nullopt;
}

bool DictationRowModel::activate() {
    if (m_voiceNoteID) {
        openVoiceNote();
        return true;
    }
    copy();
    return true;
}

bool DictationRowModel::playFromKeyboard() {
    if (!m_audioURL) return false;
    toggleAudio();
    return true;
}

void DictationRowModel::setSelected(bool selected) { set(m_selected, selected); }

void DictationRowModel::set(bool& field, bool value) {
    if (field == value) return;
    field = value;
    changed.emit();
}

void DictationRowModel::setHovering(bool hovering) { set(m_hovering, hovering); }

void DictationRowModel::setTruncated(bool truncated) { set(m_truncated, truncated); }

void DictationRowModel::toggleExpanded() { set(m_expanded, !m_expanded); }

void DictationRowModel::copy() {
    // The words of a password field go out marked, so clipboard managers do not keep them.
    std::vector<PasteboardMarker> markers;
    if (m_entry.reason == SaveReason::secureField) markers.push_back(PasteboardMarker::concealed);
    m_pasteboard.write(m_entry.text, markers);
    set(m_copied, true);
    const auto timer = std::make_shared<MainQueue::TimerID>();
    *timer = m_mainQueue.after(copiedFor, [this, timer] {
        std::erase(m_copyTimers, *timer);
        set(m_copied, false);
    });
    m_copyTimers.push_back(*timer);
}

void DictationRowModel::openVoiceNote() {
    if (m_voiceNoteID && m_page.open) m_page.open(*m_voiceNoteID);
}

void DictationRowModel::toggleAudio() {
    if (m_audioURL) m_audio.toggle(*m_audioURL);
}

std::vector<DictationRowModel::MenuItem> DictationRowModel::contextMenu() const {
    using Action = MenuItem::Action;
    std::vector<MenuItem> items{{localized("Copy"), Action::copy}};
    if (m_voiceNoteID) items.push_back({localized("Open Voice Note"), Action::openVoiceNote});
    if (m_voiceNoteID) items.push_back({localized("Move to Trash"), Action::moveToTrash, true, true});
    else items.push_back({localized("Delete"), Action::remove, true, true});
    return items;
}

void DictationRowModel::perform(MenuItem::Action action) {
    switch (action) {
    case MenuItem::Action::copy: copy(); return;
    case MenuItem::Action::openVoiceNote: openVoiceNote(); return;
    case MenuItem::Action::moveToTrash:
        if (m_voiceNoteID && m_page.requestTrash) m_page.requestTrash({*m_voiceNoteID});
        return;
    case MenuItem::Action::remove:
        if (m_page.dictationHistory) m_page.dictationHistory->remove(m_entry.id);
        return;
    }
}

} // namespace tovrin
