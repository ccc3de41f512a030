#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "OrvelCore/Capture/RecordingPermissionProblem.hpp"
#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Platform/KeyCombo.hpp"

namespace tovrin {

// What the status menu shows. The menu redraws whenever an assignment changes it.
struct MenuBarState {
    // The row of the recording being made.
    struct Recording {
        double elapsed = 0; // seconds
        std::optional<std::string> source;
        std::optional<std::string> microphone;
        bool systemAudio = false;
        bool audioOnly = false;
        bool operator==(const Recording&) const = default;
    };

    // An upcoming calendar meeting the menu offers to record.
    struct Meeting {
        std::string id;
        std::string title;
        Date start{};
        Date end{};
        std::string place; // the meeting's calendar
        bool operator==(const Meeting&) const = default;
    };

    // One of the newest recordings.
    struct Recent {
        struct Failed {
            bool summary = false; // the summary failed, rather than the transcript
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
        double duration = 0;
        Status status = Waiting{};
        bool hasSummary = false;
        bool hasTranscript = false;
        bool hasEvidence = false;
        bool hasTasks = false;
        bool isAudio = false;
        bool isVoiceNote = false;
        bool operator==(const Recent&) const = default;
    };

    bool recordingAvailable = false;
    bool joinTeam = false;
    bool systemAudio = false;
    std::optional<KeyCombo> recordKey;
    std::optional<KeyCombo> recordAudioKey;
    std::optional<KeyCombo> pickKey;
    std::optional<RecordingPermissionProblem> recordingProblem;
    std::optional<std::string> microphone; // the name of the microphone recordings use
    std::vector<Meeting> meetings;
    std::vector<Recent> recent;
    std::optional<Recording> recording;

    bool operator==(const MenuBarState&) const = default;
};

} // namespace tovrin
