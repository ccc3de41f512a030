#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Capture/AudioHealth.hpp"
#include "OrvelCore/Foundation/Signal.hpp"

namespace tovrin {

// What the recording indicator pill shows. The pill's view observes `changed`.
// Main thread only.
class IndicatorModel {
public:
    struct Mode {
        enum class Kind {
            idle,            // nothing to show
            recording,       // the recording pill: `text` is the label
            saving,          // the media file is being finished
            saved,           // `text` the duration, `detail` an optional warning
            notice,          // `text` the notice, `detail` the copy action's title
            error,           // `text` the error
            offer,           // a call to record: `text` the meeting application
            meetingReminder, // `text` the meeting's title
            meetingLaunch,   // `text` the message shown while a meeting opens
        };
        Kind kind = Kind::idle;
        std::string text;
        std::optional<std::string> detail;

        static Mode saving() { return {Kind::saving, {}, {}}; }
        static Mode saved(std::string duration, std::optional<std::string> warning) {
            return {Kind::saved, std::move(duration), std::move(warning)};
        }
        static Mode notice(std::string text, std::string copyTitle) {
            return {Kind::notice, std::move(text), std::move(copyTitle)};
        }
        static Mode error(std::string text) { return {Kind::error, std::move(text), {}}; }
        bool operator==(const Mode&) const = default;
    };

    struct Problem {
        std::string title;
        std::string detail;
        bool operator==(const Problem&) const = default;
    };

    const Mode& mode() const { return m_mode; }
    // Sets the mode, and clears the opening-meeting flag and the error action.
    void setMode(Mode mode) {
        m_mode = std::move(mode);
        openingMeeting = false;
        errorAction.reset();
        changed.emit();
    }

    bool checkingSource = false;
    std::string elapsed = "0:00";
    AudioHealth health = AudioHealth::waiting;
    std::optional<Problem> problem;
    std::optional<std::string> errorAction; // the title of the error pill's action
    bool preparingTranscription = false;
    bool openingMeeting = false;
    std::optional<std::string> recordShortcut; // the record shortcut's text; none when taken
    bool microphone = false;                   // what the recording pill records
    bool systemAudio = false;
    bool audioOnly = false;
    float microphoneLevel = 0;
    float systemLevel = 0;

    Signal<> changed;

private:
    Mode m_mode;
};

} // namespace tovrin
