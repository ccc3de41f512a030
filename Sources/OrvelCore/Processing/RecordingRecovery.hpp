#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/Foundation/RecordingInfo.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Platform/MediaReader.hpp"

namespace tovrin {

class MainQueue;

// Recovery of recordings that the program left unfinished when it closed during a
// recording: folders whose media file never got its recording.json, or whose record never
// got its length. Each gets a rebuilt or completed record, marked partial with a "recovered"
// capture issue and both stages pending, saved through the library. Media is never
// deleted, moved or rewritten; a folder's recording.json is the only file written.
//
// Names from the folder and from recording.json (the id, the media file's name) are used only
// as single names inside the recordings root, so no record can send recovery elsewhere.
struct RecordingRecovery {
    struct Candidate {
        std::string name;                    // the folder's name, which is the recording id
        std::filesystem::path media;         // the media file to probe
        std::optional<RecordingInfo> record; // the folder's record, when it has one
    };

    struct Probe {
        double duration = 0; // seconds
        int width = 0;       // 0 without a readable video track
        int height = 0;
        std::vector<int> audioChannels; // channels per audio track, in track order
        bool operator==(const Probe&) const = default;
    };

    // True when the folder name is the id of the recording being made now.
    using IsActive = std::function<bool(const std::string& name)>;
    using Prober = std::function<std::optional<Probe>(const std::filesystem::path& media)>;

    static constexpr double shortestMedia = 0.2; // seconds; a probe this short or shorter is unreadable
    static constexpr double quietSeconds = 15;   // since the media file last changed

    RecordingLibrary library;
    // The records as the start-up read them, when it hands them over: a folder listed there is
    // taken as its record says, without reading it again; any other folder is read.
    std::shared_ptr<const std::vector<RecordingInfo>> listed;

    // Recovers every candidate, one after the other, and returns the saved records in
    // ascending folder order. Blocks: the caller runs it off the main thread. `isActive` is
    // asked before probing and again before saving each candidate. Never throws.
    std::vector<RecordingInfo> recover(Date now, const IsActive& isActive, const Prober& probe) const;

    // Saves the record of a candidate with nothing readable as failed (length 0, both stages
    // failed, a "recovered" issue), which also keeps it from being tried at the next start.
    void markUnreadable(const Candidate& candidate, const IsActive& isActive) const;

    // The folders to try, in ascending name order; none when the root cannot be listed. A
    // folder that is a symbolic link is skipped, and so is a record already marked unreadable.
    std::vector<Candidate> candidates(Date now) const;
    std::optional<Candidate> candidate(const std::string& name, Date now,
                                       const RecordingInfo* listedRecord = nullptr) const;

    // The media file of a folder without a record: the first ".mp4" or ".m4a" (any case) in
    // name order that begins with "Tovrin " or "Orvel ", else the first one.
    static std::optional<std::filesystem::path> mediaFile(const std::filesystem::path& folder);

    // Probes a media file and decodes it whole: the length is where the last picture or sample
    // that decodes ends. None when it cannot be read, tells no finite length or nothing in it
    // decodes.
    // A stop requested on `stop` abandons the decode (none).
    static std::optional<Probe> probeMedia(MediaReader& reader, const std::filesystem::path& media,
                                           std::stop_token stop = {});

    // The detail of the "recovered" issue of a recording in which nothing was readable.
    static constexpr std::string_view nothingReadable = "nothing readable";

    // A new record for a folder without one.
    static RecordingInfo rebuiltRecord(const std::string& name, const std::filesystem::path& media);

    // The local date in the first 19 characters of a folder name ("yyyy-MM-dd HH.mm.ss").
    static std::optional<Date> folderDate(const std::string& name);

    // The file's size in bytes; 0 when it cannot be read.
    static std::int64_t fileSize(const std::filesystem::path& file);

    // A predicate that asks `isActive` on the main thread and waits for its answer. Once a stop
    // is requested on `stop` the wait ends and the answer is true (leave the folder alone): the
    // main thread may never turn again, as when the application quits while recovery runs.
    static IsActive onMainThread(MainQueue& mainQueue, IsActive isActive, std::stop_token stop = {});
};

} // namespace tovrin
