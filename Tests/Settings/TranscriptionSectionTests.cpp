#include "OrvelCore/Settings/TranscriptionSection.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "OrvelCore/Dictations/DictationHistory.hpp"
#include "OrvelCore/Foundation/RecordingLibrary.hpp"
#include "OrvelCore/Settings/SpokenLanguageRows.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Tasks/TaskText.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/ScopedLocale.hpp"
#include "Support/TemporaryFolder.hpp"

namespace tovrin {
namespace {

using TranscriptionSection::AudioChoice;
using TranscriptionSection::PendingCleanup;

Settings keeping(bool voiceNotes, bool dictations) {
    Settings settings;
    settings.dictation.keepVoiceNoteAudio = voiceNotes;
    settings.dictation.keepDictationAudio = dictations;
    return settings;
}

TEST(TranscriptionSection, theKeptAudioChoiceReadsBothFlags) {
    struct Case {
        bool voiceNotes, dictations;
        AudioChoice shown;
    };
    // A hand-edited file that keeps dictation audio without voice-note audio still reads as all.
    const Case cases[] = {{true, true, AudioChoice::everything},
                          {false, true, AudioChoice::everything},
                          {true, false, AudioChoice::voiceNotes},
                          {false, false, AudioChoice::textOnly}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.voiceNotes << c.dictations);
        EXPECT_EQ(TranscriptionSection::audioChoice(keeping(c.voiceNotes, c.dictations).dictation), c.shown);
    }
}

TEST(TranscriptionSection, choosingKeptAudioSavesFirstAndCountsWhatIsGivenUp) {
    struct Case {
        const char* name;
        bool voiceNotes, dictations; // before
        AudioChoice choice;
        bool savedVoiceNotes, savedDictations;
        std::optional<PendingCleanup> pending;
    };
    // 2 voice notes and 3 dictations keep audio in every case.
    const Case cases[] = {
        {"all to text only", true, true, AudioChoice::textOnly, false, false, PendingCleanup{true, true, 5}},
        {"all to voice notes", true, true, AudioChoice::voiceNotes, true, false, PendingCleanup{false, true, 3}},
        {"voice notes to text only", true, false, AudioChoice::textOnly, false, false, PendingCleanup{true, false, 2}},
        {"voice notes to all", true, false, AudioChoice::everything, true, true, std::nullopt},
        {"text only to all", false, false, AudioChoice::everything, true, true, std::nullopt},
        {"hand-edited to all again", false, true, AudioChoice::everything, true, true, std::nullopt},
        {"hand-edited to text only", false, true, AudioChoice::textOnly, false, false, PendingCleanup{false, true, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        SettingsStore store(folder / "settings.json");
        store.save(keeping(c.voiceNotes, c.dictations));
        int asked = 0;
        const auto pending = TranscriptionSection::chooseAudio(
            store, c.choice, {.voiceNotes = [&] { ++asked; return std::size_t(2); },
                              .dictations = [&] { ++asked; return std::size_t(3); }});
        EXPECT_EQ(pending, c.pending);
        EXPECT_EQ(store.current().dictation.keepVoiceNoteAudio, c.savedVoiceNotes);
        EXPECT_EQ(store.current().dictation.keepDictationAudio, c.savedDictations);
        // Both flags reach the file in the one save.
        EXPECT_EQ(SettingsStore(store.file()).current().dictation, store.current().dictation);
        if (!c.pending) {
            EXPECT_EQ(asked, 0) << "nothing is counted when nothing is given up";
        }
    }
}

TEST(TranscriptionSection, noDialogWithoutKeptAudioOrWhenTheSaveFails) {
    TemporaryFolder folder;
    SettingsStore store(folder / "settings.json");
    store.save(keeping(true, true));
    const auto none = [] { return std::size_t(0); };
    EXPECT_EQ(TranscriptionSection::chooseAudio(store, AudioChoice::textOnly, {none, none}), std::nullopt);
    EXPECT_FALSE(store.current().dictation.keepVoiceNoteAudio) << "the choice is saved without a dialog";

    // The settings file cannot be written: nothing changed, so nothing is given up.
    std::ofstream(folder / "blocker") << "a file, not a folder";
    SettingsStore stuck(folder / "blocker" / "settings.json", [](const std::string&) {});
    ASSERT_TRUE(stuck.current().dictation.keepVoiceNoteAudio);
    const auto some = [] { return std::size_t(4); };
    EXPECT_EQ(TranscriptionSection::chooseAudio(stuck, AudioChoice::textOnly, {some, some}), std::nullopt);
    EXPECT_TRUE(stuck.current().dictation.keepVoiceNoteAudio);
}

TEST(TranscriptionSection, theQuestionsTitles) {
    EXPECT_EQ(TranscriptionSection::cleanupTitle(1), "Delete the audio of 1 saved dictation?");
    EXPECT_EQ(TranscriptionSection::cleanupTitle(5), "Delete the audio of 5 saved dictations?");
    EXPECT_EQ(TranscriptionSection::eraseHistoryTitle(1), "Delete the 1 saved dictation?");
    EXPECT_EQ(TranscriptionSection::eraseHistoryTitle(12), "Delete the 12 saved dictations?");
}

TEST(TranscriptionSection, dontKeepAsksFirstWhenDictationsExist) {
    struct Case {
        const char* name;
        std::size_t saved;
        bool answer;
        bool asked;
        HistoryRetention stored;
    };
    const Case cases[] = {
        {"no dictations", 0, false, false, HistoryRetention::off},
        {"confirmed", 3, true, true, HistoryRetention::off},
        {"cancelled", 3, false, true, HistoryRetention::week},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        SettingsStore store(folder / "settings.json");
        Settings settings;
        settings.dictation.history = HistoryRetention::week;
        store.save(settings);
        std::optional<std::string> question;
        TranscriptionSection::chooseHistory(
            store, HistoryRetention::off, [&] { return c.saved; },
            [&](const std::string& title) {
                question = title;
                return c.answer;
            });
        EXPECT_EQ(question.has_value(), c.asked);
        if (c.asked) {
            EXPECT_EQ(*question, "Delete the 3 saved dictations?");
        }
        EXPECT_EQ(store.current().dictation.history, c.stored);
    }
    // Any other window is saved without a question.
    TemporaryFolder folder;
    SettingsStore store(folder / "settings.json");
    bool asked = false;
    TranscriptionSection::chooseHistory(
        store, HistoryRetention::forever, [] { return std::size_t(9); }, [&](const std::string&) { return asked = true; });
    EXPECT_FALSE(asked);
    EXPECT_EQ(store.current().dictation.history, HistoryRetention::forever);
}

TEST(TranscriptionSection, theHistoryMenuOrder) {
    std::vector<std::string> labels;
    for (const auto& choice : TranscriptionSection::historyChoices())
        labels.push_back((choice.dividerBefore ? "— " : "") + label(choice.value));
    EXPECT_EQ(labels, (std::vector<std::string>{"24 hours", "7 days", "30 days", "Forever", "— Don't keep"}));
}

TEST(TranscriptionSection, theCountsOfKeptAudio) {
    TemporaryFolder folder;
    const auto places = TranscriptionSection::Places{folder / "support", folder / "recordings", folder / "config"};
    const RecordingLibrary library{places.recordings};
    const Date now = std::chrono::system_clock::now();
    // A voice note with its audio, one without, and a screen recording with a video.
    for (const auto& [kind, media, seconds] : {std::tuple{RecordingInfo::Kind::voiceNote, "note.m4a", 0},
                                               std::tuple{RecordingInfo::Kind::voiceNote, "", 10},
                                               std::tuple{RecordingInfo::Kind::screen, "video.mp4", 20}}) {
        RecordingInfo record = library.create(now - std::chrono::seconds(seconds), kind);
        record.videoFile = media;
        library.save(record);
    }
    EXPECT_EQ(TranscriptionSection::voiceNotesWithAudio(places.recordings), 1u);
    EXPECT_EQ(TranscriptionSection::voiceNotesWithAudio(folder / "missing"), 0u);

    DictationHistory history = TranscriptionSection::dictationHistory(places, HistoryRetention::forever);
    EXPECT_EQ(history.file(), places.appSupport / "dictations.json");
    EXPECT_EQ(history.audioFolder(), places.appSupport / "dictation-audio");
    EXPECT_EQ(history.retention(), HistoryRetention::forever);
}

TranscriptionModel model(std::string id, std::string name, int size, std::vector<std::string> languages) {
    return {.id = std::move(id), .displayName = std::move(name), .sizeMB = size, .languages = std::move(languages)};
}

TEST(TranscriptionSection, theModelRowsTexts) {
    ScopedLocale locale("en_US", "UTC");
    struct Case {
        TranscriptionModel model;
        std::string label, detail, item;
    };
    const Case cases[] = {
        {model("whisper-small.en", "Whisper Small (English)", 488, {"en"}), "Small (English)",
         "More accurate, slower · English only · 488 MB", "Small · More accurate, slower · English only · 488 MB"},
        {model("whisper-large-v3-turbo", "Whisper Large v3 Turbo", 1620, {"multi"}), "Large v3 Turbo",
         "Most accurate · 99 languages · 1.6 GB", "Large v3 Turbo · Most accurate · 99 languages · 1.6 GB"},
        {model("other", "Whisper Tiny", 999, {"en", "de"}), "Tiny", "99 languages · 999 MB",
         "Tiny · 99 languages · 999 MB"},
        {model("other.en", "Whisper Medium (English)", 1000, {"en"}), "Medium (English)", "English only · 1.0 GB",
         "Medium · English only · 1.0 GB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.id);
        EXPECT_EQ(TranscriptionSection::modelLabel(c.model), c.label);
        EXPECT_EQ(TranscriptionSection::modelDetail(c.model), c.detail);
        EXPECT_EQ(TranscriptionSection::modelItemLabel(c.model), c.item);
    }
}

TEST(TranscriptionSection, theModelMenuAndTheModelShown) {
    const std::vector<TranscriptionModel> catalogue{
        model("big", "Whisper Big", 1600, {"multi"}), model("small.en", "Whisper Small (English)", 488, {"en"}),
        model("tiny", "Whisper Tiny", 75, {"multi"}), model("base.en", "Whisper Base (English)", 145, {"en"})};
    std::vector<std::string> listed;
    for (const auto& section : TranscriptionSection::modelSections(catalogue)) {
        listed.push_back(section.title);
        for (const auto& each : section.models) listed.push_back(each.id);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"English", "base.en", "small.en", "Multilingual", "tiny", "big"}));

    Settings settings;
    EXPECT_EQ(TranscriptionSection::shownModel(settings, catalogue)->id, "big") << "no id: the first when none is flagged";
    settings.model.id = "tiny";
    EXPECT_EQ(TranscriptionSection::shownModel(settings, catalogue)->id, "tiny");
    settings.model.id = "retired-model";
    EXPECT_EQ(TranscriptionSection::shownModel(settings, ModelRegistry::models())->id,
              ModelRegistry::recommended()->id);
    EXPECT_EQ(TranscriptionSection::shownModel(settings, {}), std::nullopt);

    TemporaryFolder folder;
    SettingsStore store(folder / "settings.json");
    TranscriptionSection::chooseModel(store, "tiny");
    EXPECT_EQ(SettingsStore(store.file()).current().model.id, "tiny");
}

TEST(TranscriptionSection, theLoadStatusLine) {
    using State = ModelLoadStatus::State;
    using Phase = ModelLoadStatus::Phase;
    struct Case {
        State state;
        std::string text;
    };
    const Case cases[] = {
        {{"whisper-small.en", Phase::downloading()}, "Downloading whisper-small.en…"},
        {{"whisper-small.en", Phase::downloading(0.427)}, "Downloading whisper-small.en… 42%"},
        {{"whisper-small", Phase::loading()}, "Loading whisper-small…"},
        {{"whisper-small", Phase::failed()}, "Couldn’t load whisper-small"},
        {{"whisper-small", Phase::failed("timed out"), "Whisper Small"}, "Couldn’t load Small: timed out"},
    };
    for (const auto& c : cases) EXPECT_EQ(TranscriptionSection::loadStatusText(c.state), c.text);
}

// Where the Language rows have nothing to choose, the user learns what the model leaves out.
TEST(TranscriptionSection, theEnglishOnlyNoteNamesTheOtherLanguagesSpoken) {
    LanguageSettings language;
    EXPECT_EQ(TranscriptionSection::englishOnlyNote(language, {"en"}),
              "This model transcribes English only. For other languages, choose a multilingual model above.");
    EXPECT_EQ(TranscriptionSection::englishOnlyNote(language, {"es", "en"}),
              "This model transcribes English only, not Spanish. Choose a multilingual model above.");
    language.code = "de";
    EXPECT_EQ(TranscriptionSection::englishOnlyNote(language, {"en"}),
              "This model transcribes English only, not German. Choose a multilingual model above.");
}

TEST(TranscriptionSection, theTextGroupMenus) {
    EXPECT_EQ(TranscriptionSection::cleanupModeTitle(CleanupSettings::Mode::literal), "As Spoken");
    EXPECT_EQ(TranscriptionSection::cleanupModeTitle(CleanupSettings::Mode::codex), "Codex · Sela");
    EXPECT_EQ(TranscriptionSection::nothingFocusedTitle(NothingFocusedBehavior::saveNote), "Save as a Voice Note");
    EXPECT_EQ(TranscriptionSection::nothingFocusedTitle(NothingFocusedBehavior::paste), "Paste Anyway");

    TemporaryFolder folder;
    SettingsStore store(folder / "settings.json");
    TranscriptionSection::chooseCleanupMode(store, CleanupSettings::Mode::literal);
    EXPECT_FALSE(std::filesystem::exists(store.file())) << "the checked item changes nothing";
    TranscriptionSection::chooseCleanupMode(store, CleanupSettings::Mode::codex);
    TranscriptionSection::chooseNothingFocused(store, NothingFocusedBehavior::paste);
    const Settings reread = SettingsStore(store.file()).current();
    EXPECT_EQ(reread.cleanup.mode, CleanupSettings::Mode::codex);
    EXPECT_EQ(reread.dictation.whenNothingFocused, NothingFocusedBehavior::paste);
}

TEST(TranscriptionSection, theDictionaryFileOpened) {
    struct Case {
        const char* name;
        std::vector<std::string> present;
        std::string opened;
        bool created;
    };
    const Case cases[] = {
        {"neither", {}, "dictionary", true},
        {"the older name only", {"dictionary.json"}, "dictionary.json", false},
        {"both", {"dictionary", "dictionary.json"}, "dictionary", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const auto config = folder / "my config #1";
        std::filesystem::create_directories(config);
        for (const auto& name : c.present) std::ofstream(config / name) << "kept as it is\n";
        FakeWorkspace workspace;
        TranscriptionSection::openDictionary(config, workspace);
        ASSERT_EQ(workspace.opened.size(), 1u);
        EXPECT_EQ(workspace.opened[0], "file://" + folder.path().string() + "/my%20config%20%231/" + c.opened);
        EXPECT_EQ(std::filesystem::exists(config / "dictionary"), c.created || c.opened == "dictionary");
        if (c.created) {
            std::ifstream made(config / "dictionary");
            const std::string text((std::istreambuf_iterator<char>(made)), {});
            EXPECT_FALSE(text.empty()) << "made with its example row";
        } else {
            std::ifstream kept(config / c.opened);
            std::string line;
            std::getline(kept, line);
            EXPECT_EQ(line, "kept as it is");
        }
    }
    // Nothing opens it: only the log hears of it.
    TemporaryFolder folder;
    FakeWorkspace refusing;
    refusing.opens = false;
    TranscriptionSection::openDictionary(folder.path(), refusing);
    EXPECT_EQ(refusing.opened.size(), 1u);
}

TEST(SpokenLanguageRows, theLanguageInUse) {
    ScopedLocale locale("en_US", "UTC");
    struct Case {
        std::optional<std::string> stored;
        std::optional<std::string> inUse;
        std::string title;
        bool showsSpoken;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, "Automatic", true},
        {"fr", "fr", "French", false},
        {"FR", "fr", "French", false},
        {"klingon", std::nullopt, "Automatic", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("none"));
        LanguageSettings language{.code = c.stored, .spoken = std::nullopt};
        EXPECT_EQ(SpokenLanguageRows::codeInUse(language), c.inUse);
        EXPECT_EQ(SpokenLanguageRows::languageTitle(language), c.title);
        EXPECT_EQ(SpokenLanguageRows::showsSpokenLanguages(language), c.showsSpoken);
    }

    TemporaryFolder folder;
    SettingsStore store(folder / "settings.json");
    SpokenLanguageRows::chooseLanguage(store, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(store.file())) << "Automatic was already checked";
    SpokenLanguageRows::chooseLanguage(store, "de");
    EXPECT_EQ(SettingsStore(store.file()).current().language.code, "de");
    SpokenLanguageRows::chooseLanguage(store, std::nullopt);
    EXPECT_EQ(SettingsStore(store.file()).current().language.code, std::nullopt);

    const auto& entries = SpokenLanguageRows::entries();
    EXPECT_EQ(entries.size(), 100u);
    for (std::size_t index = 1; index < entries.size(); ++index)
        EXPECT_FALSE(localizedCaseInsensitiveLess(entries[index].name, entries[index - 1].name)) << entries[index].name;
}

TEST(SpokenLanguageRows, tickingFollowsTheComputerUntilTheFirstChange) {
    TemporaryFolder folder;
    SettingsStore store(folder / "settings.json");
    const std::vector<std::string> computer{"en", "de", "xx"};
    const auto ticked = [&] { return SpokenLanguageRows::effectiveSpokenLanguages(store.current().language, computer); };
    using List = std::vector<std::string>;
    EXPECT_EQ(ticked(), (List{"en", "de"})) << "the computer's languages the engine knows";

    SpokenLanguageRows::toggle(store, "de", ticked());
    EXPECT_EQ(store.current().language.spoken, (List{"en"}));
    SpokenLanguageRows::toggle(store, "en", ticked());
    EXPECT_EQ(store.current().language.spoken, (List{"en"})) << "the last language stays ticked";
    SpokenLanguageRows::toggle(store, "es", ticked());
    SpokenLanguageRows::toggle(store, "fr", ticked());
    EXPECT_EQ(SettingsStore(store.file()).current().language.spoken, (List{"en", "es", "fr"}));

    // A code the engine does not know is not shown, and the next change drops it.
    Settings edited = store.current();
    edited.language.spoken = List{"zz", "en", "fr"};
    store.save(edited);
    EXPECT_EQ(ticked(), (List{"en", "fr"}));
    SpokenLanguageRows::toggle(store, "de", ticked());
    EXPECT_EQ(store.current().language.spoken, (List{"en", "fr", "de"}));

    SpokenLanguageRows::useComputerLanguages(store);
    EXPECT_EQ(SettingsStore(store.file()).current().language.spoken, std::nullopt);
    EXPECT_EQ(ticked(), (List{"en", "de"}));
}

} // namespace
} // namespace tovrin
