#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvelCore/Dictation/DeliveryOutcome.hpp"
#include "OrvelCore/Dictation/SaveReason.hpp"
#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/RawValues.hpp"
#include "OrvelCore/Foundation/UserFacingError.hpp"
#include "OrvelCore/Transcription/TranscriberTimings.hpp"

namespace tovrin {

// What a dictation will target, decided when the key is pressed.
struct DictationTarget {
    std::optional<std::string> app; // the application focused at the start, when it is known
    bool savesAsNote = false;       // nothing editable is focused and such text is saved as a note
    int generation = 0;
    bool operator==(const DictationTarget&) const = default;
};

// How one dictation whose text was pasted, or saved with a note identifier, ended, with its
// timings in seconds.
struct DictationResult {
    double captureDuration = 0;   // samples / 16000
    double transcriptionTime = 0; // the transcription call
    int charCount = 0;            // characters of the delivered text
    double captureStop = 0;       // key release to the finished capture back on the main thread
    std::optional<TranscriberTimings> transcriber;
    double processing = 0;    // end of transcription to the start of delivery
    double delivery = 0;      // the delivery itself
    double releaseToText = 0; // key release to the end of delivery
    std::optional<double> pressToFirstSample;
    DeliveryOutcome outcome;
    std::optional<std::string> noteID;
    std::optional<std::string> app;
    int generation = 0;
    bool operator==(const DictationResult&) const = default;
};

// Why a dictation failed.
class DictationError final : public std::runtime_error, public UserFacingError {
public:
    enum class Case {
        noAudio,             // the capture returned no samples
        silentInput,         // samples arrived but held no sound
        cancelled,           // discarded before it was released
        nothingHeard,        // the transcript held only white space
        transcriptionFailed, // transcription failed; the audio waits in the spool for the next launch
    };

    static DictationError noAudio(std::optional<std::string> deviceName);
    static DictationError silentInput(std::optional<std::string> deviceName, bool canUseDefault);
    static DictationError cancelled();
    static DictationError nothingHeard();
    static DictationError transcriptionFailed();

    Case errorCase() const { return m_case; }
    const std::optional<std::string>& deviceName() const { return m_deviceName; }
    // For `silentInput`: the system default is another microphone that is not known to be silent.
    bool canUseDefault() const { return m_canUseDefault; }

    // "No sound from <device>", "No sound from the mic", "", "Didn’t catch that",
    // "Couldn’t transcribe: audio kept, retried at next launch" (localised).
    std::string message() const;
    std::string userMessage() const override { return message(); }

    bool operator==(const DictationError& other) const {
        return m_case == other.m_case && m_deviceName == other.m_deviceName && m_canUseDefault == other.m_canUseDefault;
    }

private:
    DictationError(Case errorCase, std::optional<std::string> deviceName, bool canUseDefault);
    Case m_case;
    std::optional<std::string> m_deviceName;
    bool m_canUseDefault;
};

// What the dictation controller hands to the dictation archive.
struct FinishedDictation {
    enum class Kept { pasted, copied, voiceNote };

    std::string text;           // as delivered, after the processors, untrimmed
    std::vector<float> samples; // every captured sample, 16 kHz mono
    Date date;                  // when it was handed over
    Kept kept = Kept::pasted;
    std::optional<std::string> app;
    std::optional<SaveReason> reason; // only when saved instead of pasted for this reason
    // The spool file of the samples: the archive removes it once the dictation is stored, so
    // a crash before then leaves it to be recovered.
    std::optional<std::filesystem::path> spool;
    // The focus could not be read when the dictation started (it may have been a password
    // field): the history keeps neither its words nor its audio.
    bool keepsNoWords = false;
};

template <>
struct RawValues<FinishedDictation::Kept> {
    static constexpr std::array cases{
        std::pair{FinishedDictation::Kept::pasted, std::string_view("pasted")},
        std::pair{FinishedDictation::Kept::copied, std::string_view("copied")},
        std::pair{FinishedDictation::Kept::voiceNote, std::string_view("voice-note")},
    };
};

// Progress of dictation, in the order a dictation goes through it. Every callback runs on
// the main thread and does nothing unless an implementer gives it a body.
class DictationObserver {
public:
    virtual ~DictationObserver() = default;

    // The key press started a recording (before the generation is advanced).
    virtual void dictationStarted() {}
    // Right after `dictationStarted`, with the new generation's target.
    virtual void dictationTargeted(const DictationTarget&) {}
    // The recording became hands-free.
    virtual void dictationLocked() {}
    // The key was released and the recording ends.
    virtual void dictationTranscribing() {}
    // A dictation's text was pasted, or saved with a note identifier.
    virtual void dictationFinished(const DictationResult&) {}
    // The current recording ended without a result of its own: cancelled, or the microphone
    // failed to start.
    virtual void dictationFailed(const std::exception_ptr&) {}
    // One released dictation failed.
    virtual void dictationFailedForGeneration(const std::exception_ptr&, int /*generation*/) {}
};

} // namespace tovrin
