#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/SettingsFile/CleanupSettings.hpp"
#include "OrvelCore/SettingsFile/DictationSettings.hpp"
#include "OrvelCore/SettingsFile/HistoryRetention.hpp"
#include "OrvelCore/SettingsFile/LanguageSettings.hpp"
#include "OrvelCore/SettingsFile/NothingFocusedBehavior.hpp"
#include "OrvelCore/Transcription/ModelLoadStatus.hpp"
#include "OrvelCore/Transcription/TranscriptionModel.hpp"

namespace tovrin {

class DictationHistory;
class SettingsStore;
class UserDefaults;
class Workspace;
struct Settings;

// What the Dictation page of the settings edits and does: the dictation, model, language and
// cleanup sections, the audio kept with dictations, and the user dictionary. Every change
// saves the whole document with one field changed; the daemon reacts to what was published.
// Main thread only.
namespace TranscriptionSection {

// Where the page's files live.
struct Places {
    std::filesystem::path appSupport; // dictations.json, dictation-audio, the pending audio clean-up
    std::filesystem::path recordings; // the recording library, which holds the voice notes
    std::filesystem::path config;     // the config folder in use: the dictionary
    static Places current();
};

// ---- While dictating

struct NothingFocusedChoice {
    NothingFocusedBehavior value;
    const char* label; // English key
};
const std::array<NothingFocusedChoice, 2>& nothingFocusedChoices();
std::string nothingFocusedTitle(NothingFocusedBehavior behavior);
void chooseNothingFocused(SettingsStore& store, NothingFocusedBehavior behavior);

struct HistoryChoice {
    HistoryRetention value;
    bool dividerBefore = false;
};
// 24 hours, 7 days, 30 days, Forever, then (after a divider) Don't keep.
const std::array<HistoryChoice, 5>& historyChoices();

// Choosing "Don't keep" erases every dictation the history holds, so when there are some the
// user is asked first: `confirm` gets the question's title and answers whether to go on. A
// refusal keeps the stored value. Answers whether the value was saved.
bool chooseHistory(SettingsStore& store, HistoryRetention retention, std::function<std::size_t()> savedDictations,
                   const std::function<bool(const std::string& title)>& confirm);
// "Delete the 1 saved dictation?" / "Delete the N saved dictations?" (localised).
std::string eraseHistoryTitle(std::size_t count);

enum class AudioChoice { voiceNotes, everything, textOnly };
inline constexpr std::array allAudioChoices{AudioChoice::voiceNotes, AudioChoice::everything, AudioChoice::textOnly};
// "Voice notes", "All dictations", "Text only" (localised).
std::string label(AudioChoice choice);
// All dictations whenever dictation audio is kept, else voice notes when theirs is, else text only.
AudioChoice audioChoice(const DictationSettings& settings);

// Audio already kept that the new choice gives up, waiting for the user's answer.
struct PendingCleanup {
    bool voiceNotes = false;
    bool dictations = false;
    std::size_t count = 0; // the items whose audio would go, voice notes included
    bool operator==(const PendingCleanup&) const = default;
};
// How many items keep audio now.
struct KeptAudioCounts {
    std::function<std::size_t()> voiceNotes;
    std::function<std::size_t()> dictations;
};
// Saves the choice at once (it holds whatever the user answers later), then answers what
// kept audio it gives up; none when nothing is given up, the save failed or nothing has audio.
std::optional<PendingCleanup> chooseAudio(SettingsStore& store, AudioChoice choice, const KeptAudioCounts& counts);
// "Delete the audio of 1 saved dictation?" / "Delete the audio of N saved dictations?" (localised).
std::string cleanupTitle(std::size_t count);
std::string cleanupMessage();

// The voice notes of the library that keep an audio file.
std::size_t voiceNotesWithAudio(const std::filesystem::path& recordings);
// The history the page counts and deletes in: its retention is the value read now.
DictationHistory dictationHistory(const Places& places, HistoryRetention retention);
// Deletes the kept audio the pending clean-up names, keeping every text; what cannot be
// finished is retried at the next launch. `removed` runs once the lists should refresh.
void deleteKeptAudio(const PendingCleanup& pending, const Places& places, HistoryRetention retention,
                     UserDefaults& defaults, std::function<void()> removed);

// ---- Transcription

// The model the Model row shows: the stored id when the catalogue knows it, else the
// recommended model; none for an empty catalogue.
std::optional<TranscriptionModel> shownModel(const Settings& settings, const std::vector<TranscriptionModel>& catalogue);
// The display name without "Whisper " and " (English)"; "%@ (English)" around it for an
// English-only model.
std::string modelLabel(const TranscriptionModel& model);
// The hint, the languages and the size, joined with " · ".
std::string modelDetail(const TranscriptionModel& model);
// A menu item: the stripped name, " · ", the detail.
std::string modelItemLabel(const TranscriptionModel& model);

struct ModelSection {
    const char* title; // "English", "Multilingual"
    std::vector<TranscriptionModel> models; // smallest first
};
// The English-only models, then the multilingual ones.
std::vector<ModelSection> modelSections(const std::vector<TranscriptionModel>& catalogue);
void chooseModel(SettingsStore& store, const std::string& id);
// The line in place of the Language rows while an English-only model is chosen: it says the
// model transcribes English only and names the other languages the user speaks (the stored
// language, else the spoken ones, else the desktop's), which it will not transcribe.
std::string englishOnlyNote(const LanguageSettings& language, const std::vector<std::string>& preferredCodes);
// The load state's own text with its first character upper-cased.
std::string loadStatusText(const ModelLoadStatus::State& state);

// ---- Text

std::string cleanupModeTitle(CleanupSettings::Mode mode);
struct CleanupChoice {
    CleanupSettings::Mode value;
    const char* label; // English key
};
const std::array<CleanupChoice, 2>& cleanupChoices();
void chooseCleanupMode(SettingsStore& store, CleanupSettings::Mode mode);

// The dictionary file to open in the folder: "dictionary" when it exists, else an existing
// "dictionary.json"; when neither does, "dictionary" made with its example row.
std::filesystem::path dictionaryFile(const std::filesystem::path& configFolder);
// Opens that file in the desktop's text editor; a failure is only logged.
void openDictionary(const std::filesystem::path& configFolder, Workspace& workspace);

} // namespace TranscriptionSection
} // namespace tovrin
