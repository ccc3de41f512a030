#include "OrvelCore/Processing/RecordingRecovery.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <string_view>
#include <unordered_map>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include "OrvelCore/Foundation/ClockText.hpp"
#include "OrvelCore/Foundation/Files.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/Text.hpp"
#include "OrvelCore/Foundation/TornMedia.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {
namespace {

constexpr std::int64_t bytesPerMegabyte = 1000000;

bool isMediaName(const std::filesystem::path& name) {
    const std::string extension = asciiLowercased(name.extension().string());
    return extension == ".mp4" || extension == ".m4a";
}

bool isDirectory(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

std::optional<Date> modificationDate(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) return std::nullopt;
    return Date(std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec));
}

std::optional<Date> creationDate(const std::filesystem::path& file) {
    struct statx status {};
    if (::statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME, &status) != 0 || !(status.stx_mask & STATX_BTIME))
        return std::nullopt;
    return Date(std::chrono::seconds(status.stx_btime.tv_sec) + std::chrono::nanoseconds(status.stx_btime.tv_nsec));
}

} // namespace

std::vector<RecordingInfo> RecordingRecovery::recover(Date now, const IsActive& isActive, const Prober& probe) const {
    std::vector<RecordingInfo> recovered;
    for (const Candidate& candidate : candidates(now)) {
        if (isActive(candidate.name)) continue;
        // Cut short inside a fragment's header, the file would not open at all.
        cutTornFragment(candidate.media);
        const std::optional<Probe> probed = probe(candidate.media);
        if (!probed || !(probed->duration > shortestMedia)) {
            markUnreadable(candidate, isActive);
            continue;
        }

        RecordingInfo record = candidate.record ? *candidate.record : rebuiltRecord(candidate.name, candidate.media);
        record.duration = probed->duration;
        record.width = probed->width;
        record.height = probed->height;
        record.bytes = fileSize(candidate.media);
        const auto& channels = probed->audioChannels;
        if (record.kind == RecordingInfo::Kind::audio) {
            record.hasMicrophone = !channels.empty();
            record.hasSystemAudio = false;
        } else {
            record.hasMicrophone = std::find(channels.begin(), channels.end(), 1) != channels.end();
            record.hasSystemAudio = std::any_of(channels.begin(), channels.end(), [](int count) { return count >= 2; });
        }
        record.partial = true;
        record.transcript = RecordingInfo::Stage::pending;
        record.summary = RecordingInfo::Stage::pending;
        const bool noted = std::any_of(record.issues.begin(), record.issues.end(), [](const CaptureIssue& issue) {
            return issue.kind == CaptureIssue::Kind::recovered;
        });
        const bool diskFull = library.isMarkedDiskFull(candidate.name);
        if (!noted)
            record.issues.push_back({CaptureIssue::Kind::recovered, probed->duration,
                                     diskFull ? std::optional<std::string>(CaptureIssue::diskFullAtStop) : std::nullopt});

        if (isActive(candidate.name)) continue;
        try {
            library.save(record);
        } catch (const std::exception& error) {
            Log::info("recovery: " + candidate.name + ": cannot save recording.json: " + error.what());
            continue;
        }
        library.removeDiskFullMark(candidate.name);
        Log::info("recovery: " + candidate.name + ": recovered " + clockText(record.duration) + " · " +
                  std::to_string(record.bytes / bytesPerMegabyte) + " MB" +
                  (diskFull ? " · its record was not saved, the disk was full" : ""));
        recovered.push_back(std::move(record));
    }
    return recovered;
}

void RecordingRecovery::markUnreadable(const Candidate& candidate, const IsActive& isActive) const {
    // Marked once, so that the next start does not try the same file again: the record says
    // it was looked at (the "recovered" issue) and that nothing could be made of it.
    RecordingInfo record = candidate.record ? *candidate.record : rebuiltRecord(candidate.name, candidate.media);
    record.duration = 0;
    record.bytes = fileSize(candidate.media);
    record.partial = true;
    record.writing = false;
    record.writer.reset();
    record.transcript = RecordingInfo::Stage::failed;
    record.summary = RecordingInfo::Stage::failed;
    record.issues.push_back({CaptureIssue::Kind::recovered, 0, std::string(nothingReadable)});
    if (isActive(candidate.name)) return;
    try {
        library.save(record);
    } catch (const std::exception& error) {
        Log::info("recovery: " + candidate.name + ": cannot save recording.json: " + error.what());
        return;
    }
    library.removeDiskFullMark(candidate.name);
    Log::warning("recovery: " + candidate.name + ": nothing readable in " + candidate.media.filename().string() +
                 "; marked as failed");
}

std::vector<RecordingRecovery::Candidate> RecordingRecovery::candidates(Date now) const {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(library.root, error);
    if (error) return {};
    for (const auto end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
        if (error) break;
        names.push_back(entries->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::unordered_map<std::string_view, const RecordingInfo*> known;
    if (listed) {
        for (const RecordingInfo& record : *listed)
            known.emplace(record.id, &record);
    }
    std::vector<Candidate> result;
    for (const std::string& name : names) {
        const auto found = known.find(name);
        if (auto chosen = candidate(name, now, found == known.end() ? nullptr : found->second))
            result.push_back(std::move(*chosen));
    }
    return result;
}

std::optional<RecordingRecovery::Candidate> RecordingRecovery::candidate(const std::string& name, Date now,
                                                                        const RecordingInfo* listedRecord) const {
    if (!Paths::isSingleComponent(name)) return std::nullopt;
    const auto folder = library.root / name;
    // A link inside the root is not a recording: recovery writes into the folders it finds,
    // and through a link that would be wherever it points.
    if (Paths::fileType(folder) == Paths::FileType::symbolicLink) {
        Log::info("recovery: " + name + " is a symbolic link, not a recording folder; skipped");
        return std::nullopt;
    }
    if (!isDirectory(folder)) return std::nullopt;

    std::filesystem::path media;
    std::optional<RecordingInfo> record;
    if (listedRecord) {
        record = *listedRecord; // listed by its folder's name, as a load would give it
    } else {
        try {
            record = library.load(name); // the folder is the record's home, whatever id it holds
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    if (record) {
        if (record->duration > 0 || record->kind == RecordingInfo::Kind::voiceNote) return std::nullopt;
        const bool tried = std::any_of(record->issues.begin(), record->issues.end(), [](const CaptureIssue& issue) {
            return issue.kind == CaptureIssue::Kind::recovered && issue.detail == nothingReadable;
        });
        if (tried) return std::nullopt; // recovery found nothing readable in it before
        try {
            media = library.file(record->id, record->videoFile);
        } catch (const PathError&) {
            return std::nullopt; // a media name that is no single name is not followed
        }
    } else {
        if (Paths::fileType(folder / RecordingLibrary::recordFileName)) return std::nullopt; // damaged: left alone
        const auto chosen = mediaFile(folder);
        if (!chosen) return std::nullopt;
        media = *chosen;
    }
    std::error_code error;
    if (!std::filesystem::exists(media, error)) return std::nullopt;

    if (const auto changed = modificationDate(media);
        changed && now - *changed < std::chrono::duration<double>(quietSeconds)) {
        Log::info("recovery: " + name + ": still being written; left for now");
        return std::nullopt;
    }
    return Candidate{name, media, std::move(record)};
}

std::optional<std::filesystem::path> RecordingRecovery::mediaFile(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (!error) {
        for (const auto end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
            if (error) break;
            const std::string name = entries->path().filename().string();
            if (isMediaName(name)) names.push_back(name);
        }
    }
    if (names.empty()) return std::nullopt;
    std::sort(names.begin(), names.end());
    const auto preferred = std::find_if(names.begin(), names.end(), [](const std::string& name) {
        return name.rfind("Tovrin ", 0) == 0 || name.rfind("Orvel ", 0) == 0;
    });
    return folder / (preferred != names.end() ? *preferred : names.front());
}

std::optional<RecordingRecovery::Probe> RecordingRecovery::probeMedia(MediaReader& reader,
                                                                      const std::filesystem::path& media,
                                                                      std::stop_token stop) {
    try {
        const MediaReader::Info info = reader.probe(media);
        if (!info.duration || !std::isfinite(*info.duration)) return std::nullopt;
        // The length is what decodes: a file whose packets span seconds but hold no picture or
        // sound that decodes is nothing to recover.
        const MediaReader::Decoded decoded = reader.decodeAll(media, stop);
        if (decoded.videoFrames <= 0 && decoded.audioSamples <= 0) return std::nullopt;
        if (!std::isfinite(decoded.end)) return std::nullopt;
        const double length = std::min(*info.duration, decoded.end);
        return Probe{length, decoded.videoFrames > 0 ? std::max(0, info.width) : 0,
                     decoded.videoFrames > 0 ? std::max(0, info.height) : 0, info.audioChannels};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

RecordingInfo RecordingRecovery::rebuiltRecord(const std::string& name, const std::filesystem::path& media) {
    RecordingInfo record;
    record.id = name;
    record.kind = asciiLowercased(media.extension().string()) == ".m4a" ? RecordingInfo::Kind::audio
                                                                        : RecordingInfo::Kind::screen;
    if (auto date = folderDate(name)) {
        record.createdAt = *date;
    } else if (auto created = creationDate(media)) {
        record.createdAt = wholeSeconds(*created);
    } else {
        record.createdAt = wholeSeconds(std::chrono::system_clock::now());
    }
    record.videoFile = media.filename().string();
    return record;
}

std::optional<Date> RecordingRecovery::folderDate(const std::string& name) {
    const std::string text = Unicode::prefixCharacters(name, 19);
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString("yyyy-MM-dd HH.mm.ss"), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status)) return std::nullopt;
    format.setLenient(false);
    const icu::UnicodeString unicode = Unicode::toICU(text);
    icu::ParsePosition position(0);
    const UDate parsed = format.parse(unicode, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != unicode.length()) return std::nullopt;
    return Date(std::chrono::milliseconds(static_cast<std::int64_t>(parsed)));
}

std::int64_t RecordingRecovery::fileSize(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

RecordingRecovery::IsActive RecordingRecovery::onMainThread(MainQueue& mainQueue, IsActive isActive,
                                                            std::stop_token stop) {
    return [&mainQueue, isActive = std::move(isActive), stop](const std::string& name) {
        if (mainQueue.isMainThread()) return isActive(name);
        if (stop.stop_requested()) return true;
        auto answer = std::make_shared<std::promise<bool>>();
        std::future<bool> answered = answer->get_future();
        mainQueue.post([answer, isActive, name] { answer->set_value(isActive(name)); });
        // Never an unbounded wait: the owner of the recovery joins its thread as it goes, and by
        // then the main thread, which would answer, no longer runs.
        while (answered.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
            if (stop.stop_requested()) return true;
        }
        return answered.get();
    };
}

} // namespace tovrin
