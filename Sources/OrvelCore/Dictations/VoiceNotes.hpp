#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Platform/MediaWriter.hpp"
#include "OrvelCore/Platform/Pasteboard.hpp"
#include "OrvelCore/Transcription/RecordingTranscript.hpp"

namespace tovrin {

// Dictations kept as recordings of their own, of kind voiceNote, in the recording library:
// a record, a transcript and, when the settings keep it, the audio. A note is saved hidden
// (`writing`) and shown only once its transcript is written; the launch passes finish or
// remove what a crash left half-done and settle staged audio files. Main thread.
struct VoiceNotes {
    RecordingLibrary library;

    // Saves a voice note of the text; throws the first error, after removing the folder it made.
    // `secureField`: the words were meant for a password field; the note is marked and titled
    // with the mask.
    RecordingInfo save(std::string_view text, const std::vector<float>& samples, Date date,
                       const std::optional<std::string>& app, bool secureField = false) const;

    // Fills in `note`, a record just made by `library.create`, as a finished voice note of
    // `text`, writing its audio at once when `keepAudio` holds: the way sample notes are made
    // for the design pictures. An audio file that cannot be written is logged and left out;
    // any other failure is thrown.
    RecordingInfo complete(RecordingInfo note, std::string_view text, const std::vector<float>& samples,
                           const std::optional<std::string>& app, bool keepAudio, MediaWriterFactory& writers,
                           bool secureField = false) const;

    // The attachment of encoded audio, staged as ".encoding-<audio name>" in the note's folder:
    // re-reads the record, moves the file to its name and saves the record naming it. Any
    // failure deletes the staged file and answers none.
    std::optional<RecordingInfo> attachStagedAudio(const RecordingInfo& note) const;

    // Copies the plain text of the voice note with this id, marked concealed for a note from
    // a password field; false (the clipboard untouched) when there is no such note or its
    // transcript cannot be read.
    bool copyText(const std::string& id, Pasteboard& pasteboard) const;

    // The staging file of the note's audio while it is encoded.
    std::filesystem::path stagingFile(const RecordingInfo& note) const;

    struct Recovered {
        int kept = 0;
        int removed = 0;
        bool operator==(const Recovered&) const = default;
    };
    // Launch: a note left hidden is finished when its transcript holds words, else removed.
    Recovered recoverUnfinished() const;
    // The same over `listed`, the library as `RecordingLibrary::allWithUnfinished` read it,
    // which is kept as the folders now are: a finished note as saved, a removed one left out.
    Recovered recoverUnfinished(std::vector<RecordingInfo>& listed) const;

    // Settles ".encoding-" and ".deleting-" files; at launch, also audio a crash left moved in
    // but not named in the record. `records` null: every record of the library.
    void settleStagedAudio(const std::vector<RecordingInfo>* records, bool atLaunch, bool keepAudio, Date now) const;
};

// The title of a voice note: the trimmed text on one line, at most 48 characters; a longer
// text loses its last (maybe cut) word and gains "…".
std::string voiceNoteTitle(std::string_view text);

// One segment at 0 s holding the trimmed text.
RecordingTranscript voiceNoteTranscript(std::string_view text, std::optional<std::string> language = std::nullopt);

} // namespace tovrin
