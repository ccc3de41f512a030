#include "OrvelCore/Dictations/VoiceNoteViewModel.hpp"

#include <memory>

#include "OrvelCore/Dictation/SaveReason.hpp"
#include "OrvelCore/Dictations/DictationRowModel.hpp"
#include "OrvelCore/Dictations/PlainTranscriptText.hpp"
#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Theme/DateTimeLabel.hpp"

namespace tovrin {

VoiceNoteViewModel::VoiceNoteViewModel(RecordingInfo info, RecordingLibrary library, Pasteboard& pasteboard,
                                       Workspace& workspace, MainQueue& mainQueue)
    : m_info(std::move(info))
    , m_library(std::move(library))
    , m_pasteboard(pasteboard)
    , m_workspace(workspace)
    , m_mainQueue(mainQueue) {}

VoiceNoteViewModel::~VoiceNoteViewModel() {
    for (const auto timer : m_copyTimers) m_mainQueue.cancel(timer);
}

void VoiceNoteViewModel::setInfo(RecordingInfo info) {
    m_info = std::move(info);
    changed.emit();
}

std::optional<std::filesystem::path> VoiceNoteViewModel::folder() const {
    try {
        return m_library.folder(m_info.id);
    } catch (const PathError&) {
        Log::info("voice note: a recording id that is not a plain folder name was left alone");
        return std::nullopt;
    }
}

std::optional<std::filesystem::path> VoiceNoteViewModel::audioFile() const {
    if (m_info.videoFile.empty()) return std::nullopt;
    try {
        return m_library.file(m_info.id, m_info.videoFile);
    } catch (const PathError&) {
        Log::info("voice note: a media name that is not a plain file name was left alone");
        return std::nullopt;
    }
}

std::optional<std::string> VoiceNoteViewModel::transcript() const {
    const auto where = folder();
    if (!where) return std::nullopt;
    try {
        // A transcript is a few hundred kilobytes at most; anything far larger is not one.
        const auto markdown =
            readFile(*where / "transcript.md", {.followLinks = true, .largest = RecordingLibrary::largestTranscript});
        if (!markdown) return std::nullopt;
        return plainTranscriptText(*markdown);
    } catch (const std::exception& error) {
        Log::info(std::string("voice note: the transcript could not be read: ") + error.what());
        return std::nullopt;
    }
}

std::optional<std::string> VoiceNoteViewModel::shownText() const {
    if (m_info.secureField) return label(SaveReason::secureField);
    return transcript();
}

std::string VoiceNoteViewModel::subtitle() const {
    std::string text = dayLabel(m_info.createdAt) + " · " + timeOfDayLabel(m_info.createdAt);
    if (m_info.source) text += " · " + localizedFormat("Dictated in %@", {*m_info.source});
    if (m_info.duration > 0) text += " · " + clockText(m_info.duration);
    return text;
}

std::string VoiceNoteViewModel::copyTitle() const { return localized(m_copied ? "Copied" : "Copy Text"); }

void VoiceNoteViewModel::back() {
    if (onBack) onBack();
}

void VoiceNoteViewModel::copyText() {
    const auto text = transcript();
    if (!text) return;
    // The words of a password field go out marked, so clipboard managers do not keep them.
    std::vector<PasteboardMarker> markers;
    if (m_info.secureField) markers.push_back(PasteboardMarker::concealed);
    m_pasteboard.write(*text, markers);
    m_copied = true;
    changed.emit();
    const auto timer = std::make_shared<MainQueue::TimerID>();
    *timer = m_mainQueue.after(copiedFor, [this, timer] {
        std::erase(m_copyTimers, *timer);
        m_copied = false;
        changed.emit();
    });
    m_copyTimers.push_back(*timer);
}

void VoiceNoteViewModel::copyAudio() {
    if (const auto file = audioFile()) m_workspace.copyFile(*file);
}

void VoiceNoteViewModel::showInFileManager() {
    if (const auto where = folder()) m_workspace.reveal(*where);
}

void VoiceNoteViewModel::moveToTrash() {
    if (requestTrash) requestTrash({m_info.id});
}

std::vector<VoiceNoteViewModel::MenuItem> VoiceNoteViewModel::moreMenu() const {
    using Action = MenuItem::Action;
    std::vector<MenuItem> items;
    if (!m_info.videoFile.empty()) items.push_back({localized("Copy Audio"), Action::copyAudio});
    items.push_back({localized("Show in File Manager"), Action::showInFileManager});
    items.push_back({localized("Move to Trash"), Action::moveToTrash, true, true});
    return items;
}

void VoiceNoteViewModel::perform(MenuItem::Action action) {
    switch (action) {
    case MenuItem::Action::copyAudio: copyAudio(); return;
    case MenuItem::Action::showInFileManager: showInFileManager(); return;
    case MenuItem::Action::moveToTrash: moveToTrash(); return;
    }
}

} // namespace tovrin
