#include "OrvelCore/Dictations/DictationKeeper.hpp"

#include <algorithm>
#include <system_error>

#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/Text.hpp"

namespace tovrin {

namespace fs = std::filesystem;
using Entry = DictationHistory::Entry;
using Kept = FinishedDictation::Kept;

DictationKeeper::DictationKeeper(Services services)
    : m_services(std::move(services)), m_handle(std::make_shared<Handle>(Handle{this})) {}

DictationKeeper::~DictationKeeper() { m_handle->keeper = nullptr; }

std::optional<std::string> DictationKeeper::keep(const FinishedDictation& given) {
    const DictationSettings settings = m_services.settings();
    FinishedDictation dictation = given;
    // With no history a copied dictation would be gone once the clipboard changes.
    if (dictation.kept == Kept::copied && settings.history == HistoryRetention::off) dictation.kept = Kept::voiceNote;

    std::optional<std::string> noteID;
    if (dictation.kept == Kept::voiceNote) {
        try {
            const auto note = m_services.notes.save(dictation.text, dictation.samples, dictation.date, dictation.app,
                                                    dictation.reason == SaveReason::secureField);
            noteID = note.id;
            if (onVoiceNote) onVoiceNote(note);
            if (settings.keepVoiceNoteAudio) {
                track([this, samples = dictation.samples, note](Finished finished) {
                    attachVoiceNoteAudio(samples, note, std::move(finished));
                });
            }
        } catch (const std::exception& error) {
            Log::info(std::string("voice note: cannot save: ") + error.what());
            // Words meant for a password field are kept out of clipboard histories.
            std::vector<PasteboardMarker> markers;
            if (dictation.reason == SaveReason::secureField) markers.push_back(PasteboardMarker::concealed);
            m_services.pasteboard.write(dictation.text, markers);
            dictation.kept = Kept::copied;
        }
    }

    // A password field's audio is its words too: kept with its note, never beside the history.
    const bool keepsAudio = dictation.kept != Kept::voiceNote && settings.keepDictationAudio &&
                            dictation.reason != SaveReason::secureField && !dictation.keepsNoWords;
    const std::string text = trimmed(dictation.text);
    auto& history = m_services.history;
    if (text.empty() || history.retention() == HistoryRetention::off) {
        if (dictation.spool) removeDictationAudio(*dictation.spool);
        return noteID;
    }

    // A password field's words never go into the history: they stay in their note's transcript
    // (the entry points at it), or only on the clipboard when no note could be saved. Nor do
    // the words of a dictation whose focus could not be read, which may have been one.
    const bool secureField = dictation.reason == SaveReason::secureField;
    const Entry entry{.id = newUpperCaseUUID(),
                      .date = dictation.date,
                      .text = secureField || dictation.keepsNoWords ? std::string() : text,
                      .kept = dictation.kept,
                      .app = dictation.app,
                      .noteID = noteID,
                      .audioFile = std::nullopt,
                      .reason = dictation.reason};
    track([this, entry, retention = history.retention(), spool = dictation.spool,
           samples = keepsAudio ? std::move(dictation.samples) : std::vector<float>()](Finished finished) mutable {
        storeEntry(entry, retention, spool, std::move(finished));
        // The encoding's own write is queued after this one, so it finds the entry stored.
        if (!samples.empty()) {
            track([this, samples = std::move(samples), entry](Finished encoded) {
                attachDictationAudio(samples, entry, std::move(encoded));
            });
        }
    });
    return noteID;
}

void DictationKeeper::storeEntry(const Entry& entry, HistoryRetention retention,
                                 const std::optional<std::filesystem::path>& spool, Finished finished) {
    auto& history = m_services.history;
    auto& mainQueue = m_services.mainQueue;
    std::weak_ptr<Handle> weak = m_handle;
    // The whole history is rewritten for each entry: that happens on the writer, in the
    // order of the dictations, so the next dictation never waits for it.
    m_services.historyWrites([&history, &mainQueue, entry, retention, spool, weak,
                              finished = std::move(finished)]() mutable {
        bool stored = false;
        {
            const auto lock = DictationHistory::changing();
            // The file is read once, and set aside (by `save`) only when it did not read.
            const auto readable = history.loadIfReadable();
            const auto earlier = readable.value_or(std::vector<Entry>{});
            std::vector<Entry> updated{entry};
            updated.insert(updated.end(), earlier.begin(), earlier.end());
            // Measured from the dictation's own date: one recovered days late still gets its entry.
            updated = retained(updated, entry.date, retention);
            stored = readable ? history.saveOverReadable(updated) : history.save(updated);
            if (stored) history.removeDroppedAudio(earlier, updated);
        }
        // Written or not, the dictation has had its chance: its spool is not recovered again.
        if (spool) removeDictationAudio(*spool);
        afterWrite(mainQueue, weak, stored, std::move(finished));
    });
}

void DictationKeeper::afterWrite(MainQueue& mainQueue, std::weak_ptr<Handle> weak, bool changed, Finished finished) {
    mainQueue.post([weak = std::move(weak), changed, finished = std::move(finished)] {
        const auto handle = weak.lock();
        DictationKeeper* keeper = handle ? handle->keeper : nullptr;
        if (changed && keeper && keeper->m_services.history.onChange) keeper->m_services.history.onChange();
        finished();
    });
}

void DictationKeeper::track(std::function<void(Finished finished)> operation) {
    const auto key = m_nextKey++;
    m_encoding.insert(key);
    std::weak_ptr<Handle> weak = m_handle;
    operation([weak, key] {
        if (const auto handle = weak.lock(); handle && handle->keeper) handle->keeper->finishEncoding(key);
    });
}

void DictationKeeper::finishEncoding(std::uint64_t key) {
    m_encoding.erase(key);
    if (!m_encoding.empty()) return;
    auto waiters = std::move(m_waiters);
    m_waiters.clear();
    for (auto& waiter : waiters) waiter();
}

void DictationKeeper::waitForEncoding(std::function<void()> done) {
    if (m_encoding.empty()) {
        done();
        return;
    }
    m_waiters.push_back(std::move(done));
}

void DictationKeeper::attachDictationAudio(std::vector<float> samples, const Entry& entry, Finished finished) {
    auto& history = m_services.history;
    const auto finalName = entry.id + ".m4a";
    if (samples.empty() || !Paths::isSingleComponent(finalName)) return finished();
    try {
        Paths::prepareDirectory(history.audioFolder());
    } catch (const std::exception&) {
        return finished();
    }
    const auto staging = history.audioFolder() / (".encoding-" + finalName);
    std::weak_ptr<Handle> weak = m_handle;
    auto& mainQueue = m_services.mainQueue;
    m_services.background([&mainQueue, encode = m_services.encode, samples = std::move(samples), staging, entry,
                           finalName, weak, finished = std::move(finished)]() mutable {
        const bool encoded = encode(samples, staging);
        mainQueue.post([&mainQueue, encoded, staging, entry, finalName, weak, finished = std::move(finished)] {
            const auto handle = weak.lock();
            DictationKeeper* keeper = handle ? handle->keeper : nullptr;
            if (!encoded) {
                Log::info("dictation history: cannot save audio");
                return finished();
            }
            if (!keeper || !keeper->m_services.settings().keepDictationAudio) {
                removeDictationAudio(staging);
                return finished();
            }
            auto& store = keeper->m_services.history;
            keeper->m_services.historyWrites([&store, &mainQueue, staging, entry, finalName, weak,
                                              finished = std::move(finished)]() mutable {
                const bool attached = attachStagedAudio(store, staging, entry, finalName);
                afterWrite(mainQueue, weak, attached, std::move(finished));
            });
        });
    });
}

bool DictationKeeper::attachStagedAudio(DictationHistory& store, const std::filesystem::path& staging,
                                        const Entry& entry, const std::string& finalName) {
    const auto lock = DictationHistory::changing();
    auto entries = store.load();
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& stored) { return stored.id == entry.id; });
    const auto target = store.audioFolder() / finalName;
    if (found == entries.end() || Paths::fileType(target) || moveDictationAudio(staging, target).value() != 0) {
        removeDictationAudio(staging);
        return false;
    }
    found->audioFile = finalName;
    if (store.save(entries)) return true;
    removeDictationAudio(target);
    return false;
}

void DictationKeeper::attachVoiceNoteAudio(std::vector<float> samples, const RecordingInfo& note, Finished finished) {
    if (samples.empty()) return finished();
    fs::path staging;
    try {
        staging = m_services.notes.stagingFile(note);
    } catch (const std::exception&) {
        return finished();
    }
    std::weak_ptr<Handle> weak = m_handle;
    auto& mainQueue = m_services.mainQueue;
    m_services.background([&mainQueue, encode = m_services.encode, samples = std::move(samples), staging, note, weak,
                           finished = std::move(finished)]() mutable {
        const bool encoded = encode(samples, staging);
        // The rest runs on the main thread in one go, so a clean-up of kept audio confirmed
        // meanwhile sees the audio attached or none.
        mainQueue.post([encoded, staging, note, weak, finished = std::move(finished)] {
            const auto handle = weak.lock();
            DictationKeeper* keeper = handle ? handle->keeper : nullptr;
            if (!encoded) {
                Log::info("voice note: cannot save audio");
                return finished();
            }
            if (!keeper || !keeper->m_services.settings().keepVoiceNoteAudio) {
                removeDictationAudio(staging);
                return finished();
            }
            const auto attached = keeper->m_services.notes.attachStagedAudio(note);
            if (attached && keeper->onVoiceNote) keeper->onVoiceNote(*attached);
            finished();
        });
    });
}

} // namespace tovrin
