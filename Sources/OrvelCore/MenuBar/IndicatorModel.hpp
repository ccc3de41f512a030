#pragma once

#include <array>
#include <optional>
#include <string>

#include "OrvelCore/Capture/AudioHealth.hpp"
#include "OrvelCore/Dictation/DeliveryOutcome.hpp"
#include "OrvelCore/Dictation/DictationRecords.hpp"
#include "OrvelCore/Foundation/Signal.hpp"
#include "OrvelCore/Meetings/AgendaMeeting.hpp"
#include "OrvelCore/Theme/BrandMark.hpp"

namespace tovrin {

// What an indicator pill shows. The controller and, during a recording, the recording
// controller write the fields and then emit `changed`; the pill's view only reads them.
// Main thread only.
class IndicatorModel {
public:
    static constexpr std::size_t levelCount = 22;
    using Levels = std::array<float, levelCount>;
    // Every reset of a level window assigns this.
    static constexpr Levels emptyLevels{};

    struct Mode {
        enum class Kind {
            recording,    // the recording pill
            dictating,    // the dictation key is held or locked
            transcribing, // the key was released; the speech is being transcribed
            dictated,     // `outcome`: where the dictation went
            saving,       // the recording stopped and is being saved
            saved,        // `text` the duration, `detail` an optional warning
            error,        // `text` the message, with the model's `errorAction` as its button
            notice,       // `text` the notice, `detail` the copy button's title
            instruction,  // `text` what the user is asked to do, which is no warning
            offer,        // `text` the application in which a call was detected
            meeting,      // `meeting`: a calendar meeting about to start
        };
        Kind kind = Kind::recording;
        std::string text;
        std::optional<std::string> detail;
        std::optional<DeliveryOutcome> outcome;
        std::optional<AgendaMeeting> meeting;

        static Mode recording() { return {}; }
        static Mode dictating() { return {Kind::dictating, {}, {}, {}, {}}; }
        static Mode transcribing() { return {Kind::transcribing, {}, {}, {}, {}}; }
        static Mode dictated(DeliveryOutcome outcome) { return {Kind::dictated, {}, {}, outcome, {}}; }
        static Mode saving() { return {Kind::saving, {}, {}, {}, {}}; }
        static Mode saved(std::string duration, std::optional<std::string> warning) {
            return {Kind::saved, std::move(duration), std::move(warning), {}, {}};
        }
        static Mode error(std::string message) { return {Kind::error, std::move(message), {}, {}, {}}; }
        static Mode instruction(std::string text) { return {Kind::instruction, std::move(text), {}, {}, {}}; }
        static Mode notice(std::string text, std::string copyTitle) {
            return {Kind::notice, std::move(text), std::move(copyTitle), {}, {}};
        }
        static Mode offer(std::string appName) { return {Kind::offer, std::move(appName), {}, {}, {}}; }
        static Mode meetingReminder(AgendaMeeting meeting) {
            std::string title = meeting.reminderTitle();
            return {Kind::meeting, std::move(title), {}, {}, std::move(meeting)};
        }
        bool operator==(const Mode&) const = default;
    };

    // Turns raw samples into the levels of a level window, at most one level per 0.06 s.
    struct Meter {
        float power = 0; // the sum of the squares of the samples since the last level
        int count = 0;
        double last = 0; // uptime in seconds of the last level

        // A level from 0 (-54 dBFS or quieter) to 1 (-12 dBFS or louder), or none while the
        // sample only accumulates.
        std::optional<float> update(float sample, double uptime);
        bool operator==(const Meter&) const = default;
    };

    struct Problem {
        std::string title;
        std::string detail;
        bool operator==(const Problem&) const = default;
    };

    const Mode& mode() const { return m_mode; }
    // Stores the mode, then clears the opening-meeting flag and the error action: a writer
    // that wants an action button sets it after the mode.
    void setMode(Mode mode) {
        m_mode = std::move(mode);
        openingMeeting = false;
        errorAction.reset();
        changed.emit();
    }

    // The recording pill's warning look: a problem, or a silent microphone that is recorded.
    bool needsAttention() const;
    // The brand mark of the pills: half record-red and pulsing only while a recording is fine.
    MarkLook markLook() const;

    // Drops the oldest level of `levels` and appends `level`.
    static void push(Levels& levels, float level);

    bool openingMeeting = false;
    bool previewReducedMotion = false;
    std::optional<std::string> errorAction;
    std::optional<DictationTarget> target;
    bool handsFree = false;
    bool awaitingAudio = false;
    bool slowStart = false;
    std::optional<std::string> recordShortcut; // none while the shortcut is not registered
    std::string hotkey = "right Ctrl";
    bool noteCopied = false;
    std::string elapsed = "0:00";
    std::string source;
    AudioHealth health = AudioHealth::waiting;
    std::optional<Problem> problem;
    bool microphone = true;
    bool systemAudio = false;
    bool audioOnly = false;
    bool transcriptAvailable = false;
    bool transcriptOpen = false;
    // Fields the recording controller keeps here for its own reading; no pill draws them.
    bool checkingSource = false;
    bool preparingTranscription = false;
    Levels microphoneLevels = emptyLevels;
    Levels systemLevels = emptyLevels;
    Meter microphoneMeter;
    Meter systemMeter;

    Signal<> changed;

private:
    Mode m_mode;
};

} // namespace tovrin
