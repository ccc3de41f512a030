#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "OrvelCore/App/UpdateState.hpp"
#include "OrvelCore/Capture/RecordingPermissionProblem.hpp"
#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/MenuBar/MenuAction.hpp"
#include "OrvelCore/Platform/KeyCombo.hpp"

namespace tovrin {

// Everything the status menu and the status item show, as one value. Other parts of the
// program fill it in through the menu bar controller; the menu is a pure function of it.
// Two states are equal when every field is, `now` included.
struct MenuBarState {
    // The recording in progress.
    struct Recording {
        double elapsed = 0; // seconds
        std::optional<std::string> source;     // what is captured, when not the full screen
        std::optional<std::string> microphone; // the microphone in use
        bool systemAudio = false;
        bool audioOnly = false;
        bool operator==(const Recording&) const = default;
    };

    // An upcoming calendar meeting.
    struct Meeting {
        std::string id;
        std::string title;
        Date start{};
        Date end{};
        std::optional<std::string> place;
        bool operator==(const Meeting&) const = default;
    };

    // One of the latest recordings.
    struct Recent {
        struct Failed {
            bool summary = false; // the summary step failed, rather than transcription
            bool operator==(const Failed&) const = default;
        };
        struct Ready {
            int openChanges = 0; // open tasks
            bool operator==(const Ready&) const = default;
        };
        struct Waiting {
            bool operator==(const Waiting&) const = default;
        };
        struct Transcribing {
            bool operator==(const Transcribing&) const = default;
        };
        struct Summarizing {
            bool operator==(const Summarizing&) const = default;
        };
        using Status = std::variant<Failed, Ready, Waiting, Transcribing, Summarizing>;

        std::string id;
        std::string title;
        Date createdAt{};
        double duration = 0; // seconds
        Status status = Waiting{};
        bool hasSummary = false;
        bool hasTranscript = false;
        bool hasEvidence = false;
        bool hasTasks = false;
        bool isAudio = false;
        bool isVoiceNote = false;
        bool operator==(const Recent&) const = default;
    };

    // One of the latest dictations. A dictation saved from a password field is listed
    // masked, never with its text.
    struct Dictation {
        std::string id;
        Date date{};
        std::string text;
        bool secureField = false;
        bool operator==(const Dictation&) const = default;
    };

    // What keeps dictation from working, in the menu's words.
    enum class Alert { accessibilityMissing, microphoneMissing, secureInput, hotkeyOff, modelLoading, modelFailed };

    // Ctrl+Alt+Super+R and Ctrl+Alt+Super+W, the shortcuts a new state offers.
    static KeyCombo defaultRecordKey() { return {.keyCode = 15, .control = true, .option = true, .command = true}; }
    static KeyCombo defaultPickKey() { return {.keyCode = 13, .control = true, .option = true, .command = true}; }

    bool recordingAvailable = false;
    std::optional<Recording> recording;
    std::string microphone = "System Default";
    bool systemAudio = false;
    std::vector<Meeting> meetings;
    std::vector<Recent> recent;
    std::vector<Dictation> dictations;
    std::optional<Alert> alert;
    // With `modelFailed`: why, as short as the pill says it ("Couldn’t load Base (English)").
    std::optional<std::string> modelFailure;
    std::string hotkey = "right Ctrl";
    std::optional<KeyCombo> recordKey = defaultRecordKey();
    std::optional<KeyCombo> recordAudioKey;
    std::optional<KeyCombo> pickKey = defaultPickKey();
    bool handsFree = true;
    std::optional<RecordingPermissionProblem> recordingProblem;
    bool joinTeam = false;
    std::string version = "dev";
    bool canCheckForUpdates = false;
    UpdateState update;
    bool updateWaits = false;
    Date now = std::chrono::system_clock::now();

    bool operator==(const MenuBarState&) const = default;
};

struct MenuItemSpec;

// One entry of a menu: a section header, a row, or a separator. A row is held by reference,
// so that a row can hold a submenu of entries; entries compare by value all the same.
class MenuEntry {
public:
    enum class Kind { header, item, separator };

    static MenuEntry header(std::string text);
    static MenuEntry item(MenuItemSpec menuRow);
    static MenuEntry separator();

    Kind kind() const { return m_kind; }
    // The header's text (empty for the other kinds).
    const std::string& text() const { return m_text; }
    // The row; only for `item`.
    const MenuItemSpec& row() const { return *m_item; }

    bool operator==(const MenuEntry& other) const;

private:
    MenuEntry(Kind kind, std::string text, std::shared_ptr<const MenuItemSpec> item)
        : m_kind(kind)
        , m_text(std::move(text))
        , m_item(std::move(item)) {}

    Kind m_kind;
    std::string m_text;
    std::shared_ptr<const MenuItemSpec> m_item;
};

// One menu row, before it becomes a platform menu item.
struct MenuItemSpec {
    MenuAction action; // `none`: choosing the row does nothing
    std::string title;
    std::optional<std::string> subtitle;
    std::string key; // a key-equivalent character, "" for none
    std::optional<KeyCombo> combo; // a shortcut; wins over `key` when its key has a key equivalent
    bool commandOnly = false;      // `key` with Ctrl alone, else with Ctrl+Alt+Super
    bool enabled = true;
    bool checked = false;
    bool live = false; // updated in place while the menu is open
    std::optional<std::vector<MenuEntry>> children;

    bool operator==(const MenuItemSpec&) const = default;
};

inline MenuEntry MenuEntry::header(std::string text) {
    return {Kind::header, std::move(text), nullptr};
}
inline MenuEntry MenuEntry::item(MenuItemSpec menuRow) {
    return {Kind::item, {}, std::make_shared<const MenuItemSpec>(std::move(menuRow))};
}
inline MenuEntry MenuEntry::separator() {
    return {Kind::separator, {}, nullptr};
}
inline bool MenuEntry::operator==(const MenuEntry& other) const {
    if (m_kind != other.m_kind || m_text != other.m_text) return false;
    if (m_kind != Kind::item) return true;
    return *m_item == *other.m_item;
}

// A microphone offered in the Audio submenu; no id stands for the system default input.
struct MenuMicrophoneChoice {
    std::optional<std::string> id;
    std::string name;
    bool selected = false;
    std::optional<std::string> detail; // shown as the row's subtitle
    bool operator==(const MenuMicrophoneChoice&) const = default;
};

} // namespace tovrin
