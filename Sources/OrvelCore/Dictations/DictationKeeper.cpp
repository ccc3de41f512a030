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

    const bool keepsAudio = dictation.kept != Kept::voiceNote && settings.keepDictationAudio;
    const std::string text = trimmed(dictation.text);
    auto& history = m_services.history;
    if (text.empty() || history.retention() == HistoryRetention::off) return noteID;

    const Entry entry{.id = newUpperCaseUUID(),
                      .date = dictation.date,
                      .text = text,
                      .kept = dictation.kept,
                      .app = dictation.app,
                      .noteID = noteID,
                      .audioFile = std::nullopt,
                      .reason = dictation.reason};
    // The keeper runs after every dictation: the file is read once, and set aside (by `save`)
    // only when it did not read.
    const auto readable = history.loadIfReadable();
    const auto stored = readable.value_or(std::vector<Entry>{});
    std::vector<Entry> updated{entry};
    updated.insert(updated.end(), stored.begin(), stored.end());
    // Measured from the dictation's own date: one recovered days late still gets its entry.
    updated = retained(updated, dictation.date, history.retention());
    if (!(readable ? history.saveOverReadable(updated) : history.save(updated))) return noteID;
    history.removeDroppedAudio(stored, updated);
    if (history.onChange) history.onChange();

    if (keepsAudio && !dictation.samples.empty()) {
        track([this, samples = std::move(dictation.samples), entry](Finished finished) {
            attachDictationAudio(samples, entry, std::move(finished));
        });
    }
    return noteID;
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
        mainQueue.post([encoded, staging, entry, finalName, weak, finished = std::move(finished)] {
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
            auto entries = store.load();
            const auto found = std::find_if(entries.begin(), entries.end(),
                                            [&](const Entry& stored) { return stored.id == entry.id; });
            const auto target = store.audioFolder() / finalName;
            std::error_code error;
            if (found == entries.end() || Paths::fileType(target)) {
                removeDictationAudio(staging);
                return finished();
            }
            error = moveDictationAudio(staging, target);
            if (error) {
                removeDictationAudio(staging);
                return finished();
            }
            found->audioFile = finalName;
            if (store.save(entries)) {
                if (store.onChange) store.onChange();
            } else {
                removeDictationAudio(target);
            }
            finished();
        });
    });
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
