#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"

namespace tovrin {

// The recordings folder. Each recording lives in the folder of `root` named by its id, with
// "recording.json", the media file, "transcript.md", "summary.md" and "provisional-notes.md".
//
// Recording ids and media file names come from files and URLs, so every path built from
// one goes through `folder` or `file`, which refuse anything that is not a single name
// inside its folder.
struct RecordingLibrary {
    static constexpr std::string_view recordFileName = "recording.json";
    // A record is a few kilobytes; one far larger is not a record this program wrote, and reading
    // and decoding it at every refresh of the list would stall whoever asked.
    static constexpr std::uintmax_t largestRecord = 4 * 1024 * 1024;
    // The most of a recording's texts that any reader takes in, whether the text is the user's
    // own or a teammate's download. Notes run to kilobytes and the transcript of a two-hour call
    // to a few megabytes; a text far past that is not one this program wrote, and laying it out,
    // parsing its tasks or lower-casing it for the search would cost gigabytes. A text over its
    // limit is not read at all, and the detail view says it is too long to show.
    static constexpr std::uintmax_t largestNotes = 1024 * 1024;
    static constexpr std::uintmax_t largestTranscript = 8 * 1024 * 1024;
    // The limit of the text file `name` of a recording: `largestNotes` for "summary.md" and
    // "provisional-notes.md", `largestTranscript` for "transcript.md", `largestRecord` for
    // "recording.json", and the general file limit for any other name.
    static std::uintmax_t largestText(std::string_view name);

    std::filesystem::path root;

    // The folder of the recording `id`. Throws PathError::notASingleName when `id` is not one
    // path component (empty, ".", "..", or with "/" or NUL in it).
    std::filesystem::path folder(std::string_view id) const;

    // The file `name` in the folder of the recording `id`. Throws PathError::notASingleName
    // when either is not one path component.
    std::filesystem::path file(std::string_view id, std::string_view name) const;

    // Every record of the library, newest `createdAt` first. A folder whose record is
    // missing or cannot be read or decoded is skipped, and records still being written are
    // left out. `root` itself may be a symbolic link; an entry inside it that is one is not a
    // recording and is skipped with a log line. A record that is not a regular file, or holds
    // more than a few megabytes, is not read. A record's id is always the name of the folder it was read from. Never fails.
    std::vector<RecordingInfo> all() const;

    // As `all`, with the records still being written among them (`writing` set).
    std::vector<RecordingInfo> allWithUnfinished() const;

    // The record of the recording `id` as it is on disk now (also while it is being
    // written); none when it is missing, unreadable or does not decode. Throws
    // PathError::notASingleName for an id that is not one path component.
    std::optional<RecordingInfo> load(std::string_view id) const;

    // Makes `root` when needed and a new folder (0700) named after `date` ("yyyy-MM-dd
    // HH.mm.ss", local time), with " 2", " 3" and so on appended while the name is taken.
    // Returns a record of that id, date and kind with its default media file name and every
    // other field at its default; the record is not written yet. Throws the file system's
    // error or PathError when a folder cannot be made.
    RecordingInfo create(Date date, RecordingInfo::Kind kind) const;

    // Replaces "recording.json" in the record's folder atomically (mode 0600); nothing else in
    // the folder changes. On a full disk the new record is written over the old one instead,
    // when it fits in the space that one holds. Throws PathError for a bad id, the file system's error otherwise,
    // also when the folder is a symbolic link.
    void save(const RecordingInfo& info) const;

    // An empty file beside the media of a recording whose last record could not be saved because
    // the disk was full. A name takes no data block, so it can be made where the record could not;
    // the recovery at the next start reads the reason from it. `markDiskFull` answers whether the
    // mark is there now; neither it nor `removeDiskFullMark` throws (a bad id is no mark).
    static constexpr std::string_view diskFullMarkName = "recording.json.disk-full";
    bool markDiskFull(std::string_view id) const noexcept;
    bool isMarkedDiskFull(std::string_view id) const noexcept;
    void removeDiskFullMark(std::string_view id) const noexcept;

    // How many times this process has changed the library, through any `RecordingLibrary`
    // (each save) or `changed` (a recording moved away), since it started: a list read
    // before the count moved may no longer be what the folders hold.
    static std::uint64_t changesMade();
    static void changed();

    // Replaces `file`, a text file of a recording folder, atomically with `text` (UTF-8),
    // mode 0600. Throws the file system's error, also when the folder is a symbolic link.
    static void writePrivate(std::string_view text, const std::filesystem::path& file);
    // How many text files of recording folders this process has written through
    // `writePrivate` since it started, counted once each write is in place: a reader that
    // kept a text since the count last moved still has what the program wrote.
    static std::uint64_t textsWritten();
};

} // namespace tovrin
