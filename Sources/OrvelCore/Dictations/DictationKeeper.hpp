#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/Dictation/DictationArchive.hpp"
#include "OrvelCore/Dictations/DictationHistory.hpp"
#include "OrvelCore/Dictations/VoiceNotes.hpp"
#include "OrvelCore/Foundation/MainQueue.hpp"
#include "OrvelCore/Platform/Pasteboard.hpp"
#include "OrvelCore/SettingsFile/DictationSettings.hpp"

namespace tovrin {

// Where every finished dictation ends: it decides whether the dictation becomes a voice note,
// saves that note, adds the history entry and, when the settings keep audio, encodes the
// samples in the background and attaches the file to the entry or the note. Main thread;
// encodings run through `background`, the history's writes through `historyWrites`, and
// both come back through the main queue.
class DictationKeeper final : public DictationArchive {
public:
    // Encodes samples into a file; answers false (the file removed) when it could not.
    using Encoder = std::function<bool(const std::vector<float>& samples, const std::filesystem::path& file)>;
    // Runs a task away from the main thread, at low priority.
    using Background = std::function<void(std::function<void()> task)>;

    struct Services {
        DictationHistory& history;
        VoiceNotes notes;
        std::function<DictationSettings()> settings; // read afresh at every use
        Pasteboard& pasteboard;
        MainQueue& mainQueue;
        Background background;
        // Runs the history's writes one at a time, in the order given, away from the main
        // thread; what it runs touches only the history.
        Background historyWrites;
        Encoder encode;
    };

    explicit DictationKeeper(Services services);
    ~DictationKeeper() override;
    DictationKeeper(const DictationKeeper&) = delete;
    DictationKeeper& operator=(const DictationKeeper&) = delete;

    // Called when a voice note was saved, and again when its audio was attached.
    std::function<void(const RecordingInfo&)> onVoiceNote;

    // Stores the dictation; answers the id of the voice note it saved, none when it saved none.
    std::optional<std::string> keep(const FinishedDictation& dictation) override;

    // Encodings and history writes still to finish.
    bool isEncoding() const { return !m_encoding.empty(); }
    // `done` runs once no encoding or history write is left, also those started while it
    // waits; at once when none runs.
    void waitForEncoding(std::function<void()> done);

    DictationHistory& history() { return m_services.history; }
    const VoiceNotes& notes() const { return m_services.notes; }

private:
    struct Handle {
        DictationKeeper* keeper;
    };
    using Finished = std::function<void()>;

    void track(std::function<void(Finished finished)> operation);
    // Writes the entry on the history's writer, then removes the dictation's spool.
    void storeEntry(const DictationHistory::Entry& entry, HistoryRetention retention,
                    const std::optional<std::filesystem::path>& spool, Finished finished);
    // Back on the main thread after a write: tells the history's listener when it changed.
    static void afterWrite(MainQueue& mainQueue, std::weak_ptr<Handle> weak, bool changed, Finished finished);
    // On the history's writer: names the encoded file in its entry; false (the file removed)
    // when the entry is gone, a file already has the name or the history was not saved.
    static bool attachStagedAudio(DictationHistory& history, const std::filesystem::path& staging,
                                  const DictationHistory::Entry& entry, const std::string& finalName);
    void attachDictationAudio(std::vector<float> samples, const DictationHistory::Entry& entry, Finished finished);
    void attachVoiceNoteAudio(std::vector<float> samples, const RecordingInfo& note, Finished finished);
    void finishEncoding(std::uint64_t key);

    Services m_services;
    std::shared_ptr<Handle> m_handle;
    std::set<std::uint64_t> m_encoding;
    std::uint64_t m_nextKey = 0;
    std::vector<std::function<void()>> m_waiters;
};

} // namespace tovrin
