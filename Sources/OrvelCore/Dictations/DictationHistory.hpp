#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Dictation/DictationRecords.hpp"
#include "OrvelCore/Dictation/SaveReason.hpp"
#include "OrvelCore/Foundation/Dates.hpp"
#include "OrvelCore/SettingsFile/HistoryRetention.hpp"

namespace tovrin {

// The dictation history: the file dictations.json and, beside it, the folder of audio kept
// for its entries. The store keeps no copy of the entries: every operation reads the file
// again, so several stores over the same files agree. A history that cannot be read is
// never overwritten before a copy of it is set aside, and no audio is swept while such a
// copy exists. Nothing throws, failures are logged. The operations may run on any thread:
// those that change the files hold `changing()`, and a caller that reads, changes and saves
// in several steps holds it across them, so no change is lost to another made meanwhile.
class DictationHistory {
public:
    struct Entry {
        std::string id; // a fresh upper-case UUID, or a legacy id for entries stored without one
        Date date;
        std::string text;
        FinishedDictation::Kept kept = FinishedDictation::Kept::pasted;
        std::optional<std::string> app;
        std::optional<std::string> noteID;    // the voice note made from this dictation
        std::optional<std::string> audioFile; // a name inside the audio folder
        std::optional<SaveReason> reason;
        bool operator==(const Entry&) const = default;

        // "legacy-" and the first 8 bytes, in hex, of the SHA-256 of "<seconds since 1970>|<text>".
        static std::string legacyID(Date date, std::string_view text);
    };

    using Retention = std::function<HistoryRetention()>;
    using Now = std::function<Date()>;

    DictationHistory(std::filesystem::path file, std::filesystem::path audioFolder, Retention retention,
                     Now now = {});

    const std::filesystem::path& file() const { return m_file; }
    const std::filesystem::path& audioFolder() const { return m_audioFolder; }
    HistoryRetention retention() const { return m_retention(); }

    // Called after an operation changed the history, on the thread that made the change.
    std::function<void()> onChange;

    // The lock every change of the files holds, one for all stores of the process; it may
    // be taken again by the thread holding it.
    [[nodiscard]] static std::unique_lock<std::recursive_mutex> changing();

    // The stored list, ids made unique; empty when the file is missing or unreadable.
    std::vector<Entry> load() const;
    // As `load`, but none when the file is there and cannot be read or decoded.
    std::optional<std::vector<Entry>> loadIfReadable() const;
    // What every reader shows: the stored list as the current retention keeps it at `moment`.
    std::vector<Entry> entries(Date moment) const;
    // Replaces the history; an empty list removes the file. Answers whether it was stored.
    bool save(const std::vector<Entry>& entries);
    // As `save`, for a caller that has just read the file with `loadIfReadable` on this
    // thread: nothing to set aside, so the file is not read again.
    bool saveOverReadable(const std::vector<Entry>& entries);
    // Removes the entries with `id` and their audio; false only when the write failed.
    bool remove(std::string_view id);
    // Applies the retention at `moment` to the file and sweeps the audio folder.
    void prune(Date moment);
    // Removes the history, all kept audio and the copies of unreadable histories.
    void eraseAll();
    // The launch repair: audio named after an entry that does not name it yet is adopted
    // (`keep`) or deleted.
    void nameUnnamedAudio(bool keep);
    // Deletes the audio of the entries of `earlier` that `later` no longer holds.
    void removeDroppedAudio(const std::vector<Entry>& earlier, const std::vector<Entry>& later);
    // Deletes what an interrupted encoding left in the audio folder, whatever its age.
    void removeEncodingLeftovers();
    // Removes the audio of every entry, keeping their texts.
    void removeAllAudio();
    // How much dictation audio is kept for the entries the retention shows now.
    std::size_t keptAudioCount() const;
    // Every item of the audio folder whose name does not begin with ".".
    std::vector<std::filesystem::path> audioFolderFiles() const;

    // The copies of unreadable histories beside the file, in listing order.
    std::vector<std::filesystem::path> unreadableCopies() const;

    // The item of the audio folder named `name`; none (and a line in the log) for a name that
    // is not one plain component, so a stored name never reaches outside the folder.
    std::optional<std::filesystem::path> audioItem(std::string_view name) const;

private:
    enum class FileState { missing, readable, unreadable };
    FileState fileState() const;
    bool setAsideIfUnreadable();
    void removeOrphanedAudio(const std::vector<Entry>& entries);

    std::filesystem::path m_file;
    std::filesystem::path m_audioFolder;
    Retention m_retention;
    Now m_now;
};

// The entries that survive `retention` at `moment`: younger than its window (all for
// `forever`), newest first (a stable sort), at most 5000.
std::vector<DictationHistory::Entry> retained(const std::vector<DictationHistory::Entry>& entries, Date moment,
                                              HistoryRetention retention);

// The n-th entry (n of 2 or more) with an id already met gets "-n" appended.
std::vector<DictationHistory::Entry> uniquingIDs(std::vector<DictationHistory::Entry> entries);

// The file's bytes: a compact array; "id", "date", "text", "kept", then the optional fields
// that are present. Throws JsonError for text JSON cannot hold.
std::string encodeDictationHistory(const std::vector<DictationHistory::Entry>& entries);
// Throws DecodingError when the top level is not an array or one entry fails.
std::vector<DictationHistory::Entry> decodeDictationHistory(std::string_view bytes);

// A new random UUID in its upper-case 8-4-4-4-12 form: the id of a new entry, the name of a
// staging folder.
std::string newUpperCaseUUID();

inline constexpr std::size_t dictationHistoryCap = 5000;

} // namespace tovrin
