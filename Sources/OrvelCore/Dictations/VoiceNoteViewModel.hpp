#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Platform/Pasteboard.hpp"
#include "OrvelCore/Platform/Workspace.hpp"

namespace tovrin {

// A voice note opened from the user's library: its title line, its text and audio, and
// the actions of its top bar. The transcript is read from disk each time it is asked for,
// so a change to the file shows at the next redraw. Main thread only.
class VoiceNoteViewModel {
public:
    VoiceNoteViewModel(RecordingInfo info, RecordingLibrary library, Pasteboard& pasteboard, Workspace& workspace,
                       MainQueue& mainQueue);
    ~VoiceNoteViewModel();
    VoiceNoteViewModel(const VoiceNoteViewModel&) = delete;
    VoiceNoteViewModel& operator=(const VoiceNoteViewModel&) = delete;

    // Goes back to the window's lists.
    std::function<void()> onBack;
    // Asks the window to move the recordings to the Trash (it confirms first).
    std::function<void(const std::vector<std::string>& ids)> requestTrash;

    const RecordingInfo& info() const { return m_info; }
    // The record as the window now holds it (its audio may have been removed).
    void setInfo(RecordingInfo info);

    // None when the record's id is not one folder name.
    std::optional<std::filesystem::path> folder() const;
    // The note's media file; none without kept audio or for a name that is not one name.
    std::optional<std::filesystem::path> audioFile() const;
    // The plain text of "transcript.md"; none when it is missing or cannot be read.
    std::optional<std::string> transcript() const;
    // The text the page shows: the transcript, or the mask for a note from a password field.
    std::optional<std::string> shownText() const;
    // Date, time, "Dictated in …" and length, joined with " · ".
    std::string subtitle() const;
    // What the audio of the view is loaded for: the record's id, "|" and its media name.
    std::string loadingKey() const { return m_info.id + "|" + m_info.videoFile; }

    bool copied() const { return m_copied; }
    std::string copyTitle() const;

    void back();
    // Copies the text read afresh. An unreadable transcript copies nothing: the clipboard
    // keeps what it held and "Copied" does not show.
    void copyText();
    void copyAudio();
    void showInFileManager();
    void moveToTrash();

    struct MenuItem {
        enum class Action { copyAudio, showInFileManager, moveToTrash };
        std::string title;
        Action action;
        bool destructive = false;
        bool separatorBefore = false;
        bool operator==(const MenuItem&) const = default;
    };
    std::vector<MenuItem> moreMenu() const;
    void perform(MenuItem::Action action);

    Signal<> changed;

private:
    RecordingInfo m_info;
    RecordingLibrary m_library;
    Pasteboard& m_pasteboard;
    Workspace& m_workspace;
    MainQueue& m_mainQueue;
    bool m_copied = false;
    std::vector<MainQueue::TimerID> m_copyTimers;
};

} // namespace tovrin
