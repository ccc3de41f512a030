#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Dictations/DictationAudioPlayer.hpp"
#include "OrvelCore/Dictations/DictationsPage.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Platform/Pasteboard.hpp"

namespace tovrin {

// One dictation of the "My dictations" list: what its row shows and what its buttons and
// menu do. The four view states start false each time a row is made, so a reloaded list
// starts collapsed. Main thread only.
class DictationRowModel {
public:
    DictationRowModel(const DictationsPage& page, DictationHistory::Entry entry, DictationAudioPlayer& audio,
                      Pasteboard& pasteboard, MainQueue& mainQueue);
    ~DictationRowModel();
    DictationRowModel(const DictationRowModel&) = delete;
    DictationRowModel& operator=(const DictationRowModel&) = delete;

    const DictationHistory::Entry& entry() const { return m_entry; }
    bool isVoiceNote() const { return m_entry.kept == FinishedDictation::Kept::voiceNote; }
    // The text as the row shows it (masked for a password field).
    std::string text() const;
    std::string keptText() const;
    // The hour and minutes in the interface locale's clock.
    std::string time() const;
    // The time and the day ("1:05 PM on Tue, Mar 3"), as a screen reader hears the row: the
    // list goes from one day to the next without its day headings, and a time comes back daily.
    std::string moment() const;

    // The audio kept with the dictation: the voice note's media file, or the file in the
    // history's audio folder; none when there is none or a stored name is not one name.
    const std::optional<std::filesystem::path>& audioURL() const { return m_audioURL; }
    // The voice note's id while its recording is listed; none otherwise.
    const std::optional<std::string>& voiceNoteID() const { return m_voiceNoteID; }
    bool isPlaying() const;
    // The buttons show while the pointer is over the row, while the keyboard is on it, while
    // its sound plays and while "Copied" shows.
    bool actionsVisible() const { return m_hovering || m_selected || m_copied || isPlaying(); }
    std::string playTitle() const;
    std::string copyTitle() const;
    // "Show more" or "Show less", only when the text is clamped or expanded.
    std::optional<std::string> expandTitle() const;

    // What a screen reader hears: the row by its day, time and text (a password field's by
    // its kind alone, never its words), and each button with the row it acts on.
    std::string accessibleName() const;
    std::string copyAccessibleName() const;
    std::string playAccessibleName() const;
    std::string openAccessibleName() const;
    std::optional<std::string> expandAccessibleName() const;

    // The keys of the list on its current row: Return opens a voice note and copies a
    // dictation, Space plays or pauses its audio. False when the row has nothing for the key.
    bool activate();
    bool playFromKeyboard();

    bool hovering() const { return m_hovering; }
    // Whether the keyboard is on this row (the list's current row while the list or one of
    // the row's buttons holds the focus).
    bool selected() const { return m_selected; }
    void setSelected(bool selected);
    bool copied() const { return m_copied; }
    bool expanded() const { return m_expanded; }
    bool truncated() const { return m_truncated; }
    void setHovering(bool hovering);
    // The preview's report of whether its clamped form hides part of the text.
    void setTruncated(bool truncated);
    void toggleExpanded();

    void copy();
    void openVoiceNote();
    void toggleAudio();

    struct MenuItem {
        enum class Action { copy, openVoiceNote, moveToTrash, remove };
        std::string title;
        Action action;
        bool destructive = false;
        bool separatorBefore = false;
        bool operator==(const MenuItem&) const = default;
    };
    std::vector<MenuItem> contextMenu() const;
    void perform(MenuItem::Action action);

    // Any state of the row changed, or the shared player moved.
    Signal<> changed;

private:
    void set(bool& field, bool value);

    const DictationsPage& m_page;
    DictationHistory::Entry m_entry;
    DictationAudioPlayer& m_audio;
    Pasteboard& m_pasteboard;
    MainQueue& m_mainQueue;
    std::optional<std::filesystem::path> m_audioURL;
    std::optional<std::string> m_voiceNoteID;
    bool m_hovering = false;
    bool m_selected = false;
    bool m_copied = false;
    bool m_expanded = false;
    bool m_truncated = false;
    std::vector<MainQueue::TimerID> m_copyTimers;
    Connection m_audioChanged;
};

// How long "Copied" shows after a copy.
inline constexpr std::chrono::milliseconds copiedFor{1500};

} // namespace tovrin
