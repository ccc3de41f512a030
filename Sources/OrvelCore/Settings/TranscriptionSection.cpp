#include "OrvelCore/Settings/TranscriptionSection.hpp"

#include <algorithm>
#include <cstdio>
#include <map>

#include "OrvelCore/Dictation/DictionaryStore.hpp"
#include "OrvelCore/Dictations/DictationHistory.hpp"
#include "OrvelCore/Dictations/KeptAudioCleanup.hpp"
#include "OrvelCore/Dictations/VoiceNotes.hpp"
#include "OrvelCore/Foundation/AppLaunch.hpp"
#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Foundation/Log.hpp"
#include "OrvelCore/Foundation/Paths.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Foundation/URLComponents.hpp"
#include "OrvelCore/Foundation/Unicode.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Platform/Workspace.hpp"
#include "OrvelCore/Settings/SpokenLanguageRows.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "OrvelCore/Transcription/SpokenLanguage.hpp"

namespace tovrin::TranscriptionSection {
namespace {

void replaceAll(std::string& text, std::string_view what) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
}

std::string strippedName(const TranscriptionModel& model) {
    std::string name = model.displayName;
    replaceAll(name, "Whisper ");
    replaceAll(name, " (English)");
    return name;
}

} // namespace

Places Places::current() {
    const auto layout = Paths::Layout::current();
    return {.appSupport = Paths::Layout::folder(layout, Paths::Layout::Folder::appSupport),
            .recordings = Paths::Layout::folder(layout, Paths::Layout::Folder::recordings),
            .config = AppLaunch::configFolderInUse()};
}

// ---- While dictating

const std::array<NothingFocusedChoice, 2>& nothingFocusedChoices() {
    static const std::array<NothingFocusedChoice, 2> choices{{
        {NothingFocusedBehavior::saveNote, "Save as a Voice Note"},
        {NothingFocusedBehavior::paste, "Paste Anyway"},
    }};
    return choices;
}

std::string nothingFocusedTitle(NothingFocusedBehavior behavior) {
    for (const auto& choice : nothingFocusedChoices())
        if (choice.value == behavior) return localized(choice.label);
    return {};
}

void chooseNothingFocused(SettingsStore& store, NothingFocusedBehavior behavior) {
    if (store.current().dictation.whenNothingFocused == behavior) return;
    Settings changed = store.current();
    changed.dictation.whenNothingFocused = behavior;
    store.save(changed);
}

const std::array<HistoryChoice, 5>& historyChoices() {
    static const std::array<HistoryChoice, 5> choices{{
        {HistoryRetention::day},
        {HistoryRetention::week},
        {HistoryRetention::month},
        {HistoryRetention::forever},
        {HistoryRetention::off, true},
    }};
    return choices;
}

bool chooseHistory(SettingsStore& store, HistoryRetention retention, std::function<std::size_t()> savedDictations,
                   const std::function<bool(const std::string& title)>& confirm) {
    if (store.current().dictation.history == retention) return false;
    if (retention == HistoryRetention::off && savedDictations) {
        const std::size_t count = savedDictations();
        if (count > 0 && !(confirm && confirm(eraseHistoryTitle(count)))) return false;
    }
    Settings changed = store.current();
    changed.dictation.history = retention;
    store.save(changed);
    return store.current().dictation.history == retention;
}

std::string eraseHistoryTitle(std::size_t count) {
    if (count == 1) return localized("Delete the 1 saved dictation?");
    return localizedFormat("Delete the %d saved dictations?", {std::to_string(count)});
}

std::string label(AudioChoice choice) {
    switch (choice) {
    case AudioChoice::voiceNotes: return localized("Voice notes");
    case AudioChoice::everything: return localized("All dictations");
    case AudioChoice::textOnly: return localized("Text only");
    }
    return {};
}

AudioChoice audioChoice(const DictationSettings& settings) {
    if (settings.keepDictationAudio) return AudioChoice::everything;
    if (settings.keepVoiceNoteAudio) return AudioChoice::voiceNotes;
    return AudioChoice::textOnly;
}

std::optional<PendingCleanup> chooseAudio(SettingsStore& store, AudioChoice choice, const KeptAudioCounts& counts) {
    const DictationSettings before = store.current().dictation;
    Settings changed = store.current();
    changed.dictation.keepVoiceNoteAudio = choice != AudioChoice::textOnly;
    changed.dictation.keepDictationAudio = choice == AudioChoice::everything;
    store.save(changed);
    // What the store holds now decides: a failed save gives nothing up.
    const DictationSettings after = store.current().dictation;
    PendingCleanup pending{.voiceNotes = before.keepVoiceNoteAudio && !after.keepVoiceNoteAudio,
                           .dictations = before.keepDictationAudio && !after.keepDictationAudio};
    if (!pending.voiceNotes && !pending.dictations) return std::nullopt;
    if (pending.voiceNotes && counts.voiceNotes) pending.count += counts.voiceNotes();
    if (pending.dictations && counts.dictations) pending.count += counts.dictations();
    if (pending.count < 1) return std::nullopt;
    return pending;
}

std::string cleanupTitle(std::size_t count) {
    if (count == 1) return localized("Delete the audio of 1 saved dictation?");
    return localizedFormat("Delete the audio of %d saved dictations?", {std::to_string(count)});
}

std::string cleanupMessage() {
    return localized("Their text stays. New dictations follow the setting either way.");
}

std::size_t voiceNotesWithAudio(const std::filesystem::path& recordings) {
    const auto all = RecordingLibrary{recordings}.all();
    return std::size_t(std::count_if(all.begin(), all.end(), [](const RecordingInfo& record) {
        return record.kind == RecordingInfo::Kind::voiceNote && !record.videoFile.empty();
    }));
}

DictationHistory dictationHistory(const Places& places, HistoryRetention retention) {
    return DictationHistory(places.appSupport / "dictations.json", places.appSupport / "dictation-audio",
                            [retention] { return retention; });
}

void deleteKeptAudio(const PendingCleanup& pending, const Places& places, HistoryRetention retention,
                     UserDefaults& defaults, std::function<void()> removed) {
    DictationHistory history = dictationHistory(places, retention);
    KeptAudioCleanup{.notes = VoiceNotes{RecordingLibrary{places.recordings}},
                     .history = history,
                     .pendingFile = places.appSupport / "audio-cleanup-pending.json",
                     .defaults = defaults,
                     .removed = removed ? std::move(removed) : [] {}}
        .removeKeptAudio(pending.voiceNotes, pending.dictations);
}

// ---- Transcription

std::optional<TranscriptionModel> shownModel(const Settings& settings, const std::vector<TranscriptionModel>& catalogue) {
    if (settings.model.id) {
        for (const auto& model : catalogue)
            if (model.id == *settings.model.id) return model;
    }
    return ModelRegistry::recommended(catalogue);
}

std::string modelLabel(const TranscriptionModel& model) {
    const std::string name = strippedName(model);
    if (model.isMultilingual()) return name;
    return localizedFormat("%@ (English)", {name});
}

std::string modelDetail(const TranscriptionModel& model) {
    static const std::map<std::string, const char*> hints{
        {"whisper-base.en", "Fastest"},
        {"whisper-small", "Fast"},
        {"whisper-small.en", "More accurate, slower"},
        {"whisper-large-v3-turbo", "Most accurate"},
    };
    std::vector<std::string> parts;
    if (const auto hint = hints.find(model.id); hint != hints.end()) parts.push_back(localized(hint->second));
    parts.push_back(model.isMultilingual() ? localized("99 languages") : localized("English only"));
    if (model.sizeMB < 1000) {
        parts.push_back(std::to_string(model.sizeMB) + " MB");
    } else {
        char size[32];
        std::snprintf(size, sizeof size, "%.1f GB", model.sizeMB / 1000.0);
        parts.push_back(size);
    }
    std::string joined;
    for (const auto& part : parts) joined += (joined.empty() ? "" : " · ") + part;
    return joined;
}

std::string modelItemLabel(const TranscriptionModel& model) {
    return strippedName(model) + " · " + modelDetail(model);
}

std::vector<ModelSection> modelSections(const std::vector<TranscriptionModel>& catalogue) {
    std::vector<ModelSection> sections{{"English", {}}, {"Multilingual", {}}};
    for (const auto& model : catalogue) sections[model.isMultilingual() ? 1 : 0].models.push_back(model);
    for (auto& section : sections)
        std::stable_sort(section.models.begin(), section.models.end(),
                         [](const TranscriptionModel& a, const TranscriptionModel& b) { return a.sizeMB < b.sizeMB; });
    return sections;
}

void chooseModel(SettingsStore& store, const std::string& id) {
    if (store.current().model.id == id) return;
    Settings changed = store.current();
    changed.model.id = id;
    store.save(changed);
}

std::string englishOnlyNote(const LanguageSettings& language, const std::vector<std::string>& preferredCodes) {
    std::vector<std::string> spoken;
    if (const auto fixed = SpokenLanguageRows::codeInUse(language))
        spoken = {*fixed};
    else
        spoken = SpokenLanguageRows::effectiveSpokenLanguages(language, preferredCodes);
    std::string others;
    for (const auto& code : spoken) {
        if (code == "en") continue;
        if (!others.empty()) others += ", ";
        // In the words of the page; Spanish writes the names of languages in lower case.
        const std::string name = SpokenLanguage::displayName(code, interfaceLanguage());
        others += interfaceLanguage() == "es" ? Unicode::lowercased(name) : name;
    }
    if (others.empty())
        return localized("This model transcribes English only. For other languages, choose a multilingual model above.");
    return localizedFormat("This model transcribes English only, not %@. Choose a multilingual model above.", {others});
}

std::string loadStatusText(const ModelLoadStatus::State& state) { return state.sentence(); }

// ---- Text

std::string cleanupModeTitle(CleanupSettings::Mode mode) {
    return mode == CleanupSettings::Mode::codex ? std::string("Codex · Sela") : localized("As Spoken");
}

const std::array<CleanupChoice, 2>& cleanupChoices() {
    static const std::array<CleanupChoice, 2> choices{{
        {CleanupSettings::Mode::literal, "As Spoken (on this device)"},
        {CleanupSettings::Mode::codex, "Clean with Codex · Sela"},
    }};
    return choices;
}

void chooseCleanupMode(SettingsStore& store, CleanupSettings::Mode mode) {
    if (store.current().cleanup.mode == mode) return;
    Settings changed = store.current();
    changed.cleanup.mode = mode;
    store.save(changed);
}

std::filesystem::path dictionaryFile(const std::filesystem::path& configFolder) {
    std::error_code error;
    const auto plain = configFolder / "dictionary";
    if (std::filesystem::exists(plain, error)) return plain;
    const auto json = configFolder / "dictionary.json";
    if (std::filesystem::exists(json, error)) return json;
    DictionaryStore(plain, [](const std::string& text) { Log::warning(text); }).createIfMissing();
    return plain;
}

void openDictionary(const std::filesystem::path& configFolder, Workspace& workspace) {
    const auto file = dictionaryFile(configFolder);
    // xdg-open hands a plain-text file to the desktop's text editor.
    if (!workspace.openURL(fileURL(file))) Log::warning("couldn't open " + file.string() + ": no application opened it");
}

} // namespace tovrin::TranscriptionSection
