#include "OrvelCore/Dictations/VoiceNotes.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "OrvelCore/Dictation/DictationArchive.hpp"
#include "OrvelCore/Dictation/SaveReason.hpp"
#include "OrvelCore/Dictations/DictationAudio.hpp"
#include "OrvelCore/Dictations/PlainTranscriptText.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t titleLength = 48;
constexpr std::string_view encodingPrefix = ".encoding-";
constexpr std::string_view deletingPrefix = ".deleting-";

bool isPresent(const fs::path& path) { return Paths::fileType(path).has_value(); }

std::string audioName(const RecordingInfo& note) {
    return RecordingInfo::defaultMediaName(note.createdAt, RecordingInfo::Kind::voiceNote);
}

} // namespace

std::string voiceNoteTitle(std::string_view text) {
    std::string line = trimmed(text);
    for (auto& character : line) {
        if (character == '\n') character = ' ';
    }
    if (Unicode::characterCount(line) <= titleLength) return line;
    const std::string head = Unicode::prefixCharacters(line, titleLength);
    std::vector<std::string_view> pieces;
    const std::string_view view(head);
    for (std::size_t begin = 0; begin < view.size();) {
        const auto end = std::min(view.find(' ', begin), view.size());
        if (end > begin) pieces.push_back(view.substr(begin, end - begin));
        begin = end + 1;
    }
    if (!pieces.empty()) pieces.pop_back();
    if (pieces.empty()) return head + "…";
    std::string title;
    for (const auto& piece : pieces) {
        if (!title.empty()) title += ' ';
        title += piece;
    }
    return title + "…";
}

RecordingTranscript voiceNoteTranscript(std::string_view text, std::optional<std::string> language) {
    RecordingTranscript transcript;
    transcript.language = std::move(language);
    transcript.segments.push_back(TranscriptSegment{.start = 0, .end = 0, .text = trimmed(text)});
    return transcript;
}

namespace {

// The fields every voice note's record holds once it is finished.
void describe(RecordingInfo& note, std::string_view text, const std::vector<float>& samples,
              const std::optional<std::string>& app, bool secureField) {
    // The words of a password field stay in the transcript only: the record, read by every
    // list, holds the mask.
    note.secureField = secureField;
    note.title = secureField ? label(SaveReason::secureField) : voiceNoteTitle(text);
    note.duration = static_cast<double>(samples.size()) / 16000.0;
    note.hasMicrophone = true;
    note.transcript = RecordingInfo::Stage::done;
    note.summary = RecordingInfo::Stage::skipped;
    note.upload = RecordingInfo::Stage::skipped;
    note.source = app;
}

void saveStaged(const RecordingLibrary& library, const RecordingInfo& note) {
    RecordingInfo staged = note;
    staged.writing = true;
    staged.transcript = RecordingInfo::Stage::pending;
    library.save(staged);
}

} // namespace

RecordingInfo VoiceNotes::complete(RecordingInfo note, std::string_view text, const std::vector<float>& samples,
                                   const std::optional<std::string>& app, bool keepAudio,
                                   MediaWriterFactory& writers, bool secureField) const {
    describe(note, text, samples, app, secureField);
    saveStaged(library, note);
    if (keepAudio && !samples.empty() && !note.videoFile.empty()) {
        const auto file = library.file(note.id, note.videoFile);
        try {
            writeDictationAudio(writers, samples, file);
        } catch (const std::exception& error) {
            Log::info(std::string("voice note: cannot save audio: ") + error.what());
            removeDictationAudio(file);
            note.videoFile.clear();
        }
    } else {
        note.videoFile.clear();
    }
    RecordingLibrary::writePrivate(voiceNoteTranscript(text).markdown(note.displayTitle()),
                                   library.file(note.id, "transcript.md"));
    note.writing = false;
    library.save(note);
    ::chmod(library.folder(note.id).c_str(), 0700);
    return note;
}

RecordingInfo VoiceNotes::save(std::string_view text, const std::vector<float>& samples, Date date,
                               const std::optional<std::string>& app, bool secureField) const {
    RecordingInfo note = library.create(date, RecordingInfo::Kind::voiceNote);
    describe(note, text, samples, app, secureField);
    const auto folder = library.folder(note.id);
    try {
        saveStaged(library, note);
        note.videoFile.clear(); // the audio, when kept, is attached later
        RecordingLibrary::writePrivate(voiceNoteTranscript(text).markdown(note.displayTitle()),
                                       folder / "transcript.md");
        note.writing = false;
        library.save(note);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        throw;
    }
    ::chmod(folder.c_str(), 0700);
    return note;
}

bool VoiceNotes::copyText(const std::string& id, Pasteboard& pasteboard) const {
    std::optional<RecordingInfo> note;
    std::optional<std::string> markdown;
    try {
        note = library.load(id);
        if (!note || note->kind != RecordingInfo::Kind::voiceNote) return false;
        markdown = readFile(library.file(id, "transcript.md"),
                            {.followLinks = false, .largest = RecordingLibrary::largestTranscript});
    } catch (const std::exception& error) {
        Log::info(std::string("voice note: cannot read it to copy: ") + error.what());
        return false;
    }
    if (!markdown) return false;
    // The words of a password field go out marked, so clipboard managers do not keep them.
    std::vector<PasteboardMarker> markers;
    if (note->secureField) markers.push_back(PasteboardMarker::concealed);
    pasteboard.write(plainTranscriptText(Unicode::decodedOrEmpty(*markdown)), markers);
    return true;
}

fs::path VoiceNotes::stagingFile(const RecordingInfo& note) const {
    return library.folder(note.id) / (std::string(encodingPrefix) + audioName(note));
}

std::optional<RecordingInfo> VoiceNotes::attachStagedAudio(const RecordingInfo& note) const {
    const auto staging = stagingFile(note);
    auto current = library.load(note.id);
    if (!current) {
        removeDictationAudio(staging);
        return std::nullopt;
    }
    const auto name = audioName(*current);
    const auto target = library.folder(note.id) / name;
    // Never over a file already there (the move itself refuses one that appears meanwhile).
    if (isPresent(target)) {
        removeDictationAudio(staging);
        return std::nullopt;
    }
    const std::error_code error = moveDictationAudio(staging, target);
    if (error) {
        removeDictationAudio(staging);
        return std::nullopt;
    }
    current->videoFile = name;
    try {
        library.save(*current);
    } catch (const std::exception&) {
        removeDictationAudio(target);
        return std::nullopt;
    }
    return current;
}

VoiceNotes::Recovered VoiceNotes::recoverUnfinished() const {
    auto listed = library.allWithUnfinished();
    return recoverUnfinished(listed);
}

VoiceNotes::Recovered VoiceNotes::recoverUnfinished(std::vector<RecordingInfo>& listed) const {
    Recovered recovered;
    std::erase_if(listed, [&](RecordingInfo& note) {
        if (note.kind != RecordingInfo::Kind::voiceNote || !note.writing) return false;
        const auto folder = library.folder(note.id);
        std::optional<std::string> markdown;
        try {
            markdown = readFile(folder / "transcript.md",
                                {.followLinks = false, .largest = RecordingLibrary::largestTranscript});
        } catch (const std::exception&) {
        }
        if (markdown && !plainTranscriptText(Unicode::decodedOrEmpty(*markdown)).empty()) {
            RecordingInfo finished = note;
            if (!finished.videoFile.empty() &&
                (!Paths::isSingleComponent(finished.videoFile) || !isPresent(folder / finished.videoFile))) {
                finished.videoFile.clear();
            }
            finished.writing = false;
            finished.transcript = RecordingInfo::Stage::done;
            try {
                library.save(finished);
                note = std::move(finished);
                ++recovered.kept;
            } catch (const std::exception&) {
            }
            return false;
        }
        if (removeDictationAudio(folder)) {
            ++recovered.removed;
            return true;
        }
        return false;
    });
    if (recovered.kept + recovered.removed > 0) {
        Log::info("voice notes: " + std::to_string(recovered.kept) + " unfinished kept, " +
                  std::to_string(recovered.removed) + " empty removed");
    }
    return recovered;
}

void VoiceNotes::settleStagedAudio(const std::vector<RecordingInfo>* records, bool atLaunch, bool keepAudio,
                                   Date now) const {
    std::vector<RecordingInfo> read;
    if (!records) read = library.all();
    for (const auto& note : records ? *records : read) {
        if (note.kind != RecordingInfo::Kind::voiceNote) continue;
        fs::path folder;
        try {
            folder = library.folder(note.id);
        } catch (const std::exception&) {
            continue;
        }
        const auto name = audioName(note);
        if (atLaunch && note.videoFile.empty() && isPresent(folder / name)) {
            std::optional<RecordingInfo> current;
            if (keepAudio) current = library.load(note.id);
            if (keepAudio && current) {
                current->videoFile = name;
                try {
                    library.save(*current);
                } catch (const std::exception&) {
                    Log::info("voice note: found audio not yet named; can't name it");
                }
            } else {
                removeDictationAudio(folder / name);
            }
        }
        for (const auto& item : namesInFolder(folder)) {
            if (!item.starts_with(encodingPrefix)) continue;
            if (!atLaunch) {
                std::error_code error;
                const auto modified = fs::last_write_time(folder / item, error);
                if (error || now - std::chrono::file_clock::to_sys(modified) <= std::chrono::seconds(3600)) continue;
            }
            removeDictationAudio(folder / item);
        }
        const auto& videoFile = note.videoFile;
        for (const auto& item : namesInFolder(folder)) {
            if (!item.starts_with(deletingPrefix)) continue;
            const auto original = item.substr(deletingPrefix.size());
            if (!videoFile.empty() && videoFile == original && !isPresent(folder / original)) {
                std::error_code ignored;
                ignored = moveDictationAudio(folder / item, folder / original);
            } else {
                removeDictationAudio(folder / item);
            }
        }
    }
}

} // namespace tovrin
