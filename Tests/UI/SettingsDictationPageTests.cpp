#include "OrvelUI/Settings/TranscriptionSectionView.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <fstream>

#include "OrvelCore/Foundation/Localization.hpp"
#include "OrvelCore/Dictations/DictationHistory.hpp"
#include "OrvelCore/Recording/ShortcutStatus.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelCore/Transcription/ModelLoadStatus.hpp"
#include "OrvelCore/Transcription/ModelRegistry.hpp"
#include "OrvelUI/Settings/ShortcutsGroup.hpp"
#include "OrvelUI/Theme/PillControls.hpp"
#include "OrvelUI/Theme/ThemeComponents.hpp"
#include "Support/FakeAlertPresenter.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/ScopedLocale.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

class DictationPage : public ThemeSheetTest {
protected:
    std::unique_ptr<TranscriptionSectionView> page() {
        auto made = std::make_unique<TranscriptionSectionView>(
            TranscriptionPageServices{.store = store,
                                      .status = status,
                                      .trialGrab = [](const KeyCombo&) { return true; },
                                      .dictationKeySaved = std::make_shared<bool>(false),
                                      .loading = &loading,
                                      .alerts = &alerts,
                                      .workspace = &workspace,
                                      .places = places,
                                      .catalogue = ModelRegistry::models(),
                                      .isCached = [](const TranscriptionModel& model) { return model.id != "whisper-small"; },
                                      .preferredCodes = {"en", "de"},
                                      .audioRemoved = [this] { ++audioRemoved; }},
            nullptr);
        made->setFixedWidth(520);
        made->show();
        QApplication::processEvents();
        fitHeight(*made);
        return made;
    }

    // The whole page at the width of the window's column, wrapped lines included.
    static void fitHeight(QWidget& page) {
        QApplication::processEvents();
        page.setFixedHeight(page.layout()->totalHeightForWidth(520));
        QApplication::processEvents();
    }

    void choose(Settings settings) {
        store.save(settings);
        QApplication::processEvents();
    }

    // The menu of the row titled `row`, as it is built when opened.
    std::unique_ptr<QMenu> menuOf(QWidget& root, const QString& row) {
        for (auto* pill : root.findChildren<PillRow*>()) {
            if (!pill->isVisibleTo(&root)) continue;
            bool titled = false;
            for (auto* label : pill->findChildren<QLabel*>())
                if (label->text() == row) titled = true;
            if (!titled) continue;
            if (auto* menu = pill->findChild<PillMenu*>()) return menu->buildMenu();
        }
        for (auto* menu : root.findChildren<PillMenu*>())
            if (menu->accessibleName() == row && menu->isVisibleTo(&root)) return menu->buildMenu();
        ADD_FAILURE() << "no menu in the row " << row.toStdString();
        return nullptr;
    }

    static QAction* item(QMenu& menu, const QString& text) {
        for (auto* action : menu.actions())
            if (action->text() == text) return action;
        ADD_FAILURE() << "no item " << text.toStdString();
        return nullptr;
    }

    static std::vector<std::string> texts(QMenu& menu) {
        std::vector<std::string> listed;
        for (auto* action : menu.actions())
            listed.push_back(action->isSeparator() ? (action->text().isEmpty() ? "—" : "# " + action->text().toStdString())
                                                   : action->text().toStdString() + (action->isChecked() ? " ✓" : ""));
        return listed;
    }

    // Three dictations whose audio is kept.
    void keepDictationAudio() {
        DictationHistory history(places.appSupport / "dictations.json", places.appSupport / "dictation-audio",
                                 [] { return HistoryRetention::forever; });
        std::filesystem::create_directories(history.audioFolder());
        std::vector<DictationHistory::Entry> entries;
        for (int index = 0; index < 3; ++index) {
            const std::string name = "clip" + std::to_string(index) + ".m4a";
            std::ofstream(history.audioFolder() / name) << "audio";
            entries.push_back({.id = "D" + std::to_string(index),
                               .date = std::chrono::system_clock::now() - std::chrono::minutes(index),
                               .text = "words " + std::to_string(index),
                               .audioFile = name});
        }
        ASSERT_TRUE(history.save(entries));
    }

    DictationHistory history() const {
        return DictationHistory(places.appSupport / "dictations.json", places.appSupport / "dictation-audio",
                                [] { return HistoryRetention::forever; });
    }

    ScopedLocale locale{"en_US", "UTC"};
    TemporaryFolder folder;
    SettingsStore store{folder / "config" / "settings.json", [](const std::string&) {}};
    TranscriptionSection::Places places{folder / "support", folder / "recordings", folder / "config"};
    ShortcutStatus status;
    ModelLoadStatus loading;
    FakeAlertPresenter alerts;
    FakeWorkspace workspace;
    int audioRemoved = 0;
};

TEST_F(DictationPage, theRowsOfAMultilingualAndAnEnglishModel) {
    Settings settings;
    settings.model.id = "whisper-small";
    choose(settings);
    auto shown = page();
    EXPECT_EQ(shown->findChildren<HotkeyRowView*>().size(), 1) << "the dictation key row leads the page";
    expectGoldenInBothAppearances(*shown, "settings-dictation-multilingual");

    const auto models = menuOf(*shown, "Model");
    ASSERT_TRUE(models);
    EXPECT_EQ(texts(*models), (std::vector<std::string>{
                                  "# English",
                                  "Base · Fastest · English only · 145 MB",
                                  "Small · More accurate, slower · English only · 488 MB",
                                  "# Multilingual",
                                  "Small · Fast · 99 languages · 490 MB ✓",
                                  "Large v3 Turbo · Most accurate · 99 languages · 1.6 GB",
                              }));
    EXPECT_FALSE(item(*models, "Small · Fast · 99 languages · 490 MB")->icon().isNull()) << "not downloaded yet";
    EXPECT_TRUE(item(*models, "Large v3 Turbo · Most accurate · 99 languages · 1.6 GB")->icon().isNull());

    item(*models, "Small · More accurate, slower · English only · 488 MB")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(store.current().model.id, "whisper-small.en");
    // An English model has no languages to choose: the Language row says so instead.
    EXPECT_FALSE(menuOf(*shown, "Model") == nullptr);
    bool told = false;
    for (auto* pill : shown->findChildren<PillRow*>())
        for (auto* label : pill->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(shown.get())) continue;
            EXPECT_NE(label->text(), "Languages you speak");
            told = told || label->text().startsWith("This model transcribes English only");
        }
    EXPECT_TRUE(told);
    fitHeight(*shown);
    expectGoldenInBothAppearances(*shown, "settings-dictation-english");
}

// A model that cannot be fetched shows its name and the reason in the Model row, with Try Again,
// in English and in Spanish; the English-only note stands where the Language rows would.
TEST_F(DictationPage, aModelThatCouldNotBeFetchedSaysWhyWithTryAgain) {
    Settings settings;
    settings.language.spoken = std::vector<std::string>{"en", "es"};
    choose(settings);
    int retried = 0;
    loading.retry = [&] { ++retried; };
    loading.setCurrent(ModelLoadStatus::State{
        "whisper-base.en",
        ModelLoadStatus::Phase::failed("the model hub cannot be reached: Couldn't connect to server"),
        "Whisper Base (English)"});
    for (const char* language : {"en", "es"}) {
        SCOPED_TRACE(language);
        useInterfaceLanguage(language);
        // The reason, as the model hub client words it in the interface language.
        loading.setCurrent(ModelLoadStatus::State{
            "whisper-base.en",
            ModelLoadStatus::Phase::failed(
                localizedFormat("the model hub cannot be reached: %@", {"Couldn't connect to server"})),
            "Whisper Base (English)"});
        auto shown = page();
        QAbstractButton* tryAgain = nullptr;
        for (auto* button : shown->findChildren<QAbstractButton*>())
            if (button->isVisibleTo(shown.get()) && button->text() == (std::string_view(language) == "en" ? "Try Again" : "Reintentar"))
                tryAgain = button;
        ASSERT_TRUE(tryAgain);
        // The Account page has a Try Again too: this one is heard with what it tries again.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(tryAgain)->text(QAccessible::Name).toStdString(),
                  std::string_view(language) == "en" ? "Load Base (English) Again" : "Volver a cargar Base (ingl\u00e9s)");
        tryAgain->click();
        fitHeight(*shown);
        expectGoldenInBothAppearances(*shown, std::string("settings-dictation-failed-") + language);
    }
    useInterfaceLanguage("en");
    EXPECT_EQ(retried, 2);
}

TEST_F(DictationPage, theModelRowFollowsTheLoadState) {
    auto shown = page();
    loading.setCurrent(ModelLoadStatus::State{"whisper-small.en", ModelLoadStatus::Phase::downloading(), "Whisper Small (English)"});
    QApplication::processEvents();
    auto visibleTexts = [&] {
        std::vector<std::string> seen;
        for (auto* label : shown->findChildren<QLabel*>())
            if (label->isVisibleTo(shown.get())) seen.push_back(label->text().toStdString());
        return seen;
    };
    auto has = [&](const std::string& text) {
        const auto seen = visibleTexts();
        return std::find(seen.begin(), seen.end(), text) != seen.end();
    };
    EXPECT_TRUE(has("Downloading Small (English)…"));
    EXPECT_FALSE(has("Speech to text, on this device")) << "the status takes the caption's place";
    loading.setCurrent(ModelLoadStatus::State{"whisper-small.en", ModelLoadStatus::Phase::downloading(0.42), "Whisper Small (English)"});
    QApplication::processEvents();
    EXPECT_TRUE(has("Downloading Small (English)… 42%"));
    fitHeight(*shown);
    expectGoldenInBothAppearances(*shown, "settings-dictation-downloading");
    loading.setCurrent(std::nullopt);
    QApplication::processEvents();
    EXPECT_TRUE(has("Speech to text, on this device"));
}

// The Model row is made again at each change of the load state, after the rest of the page:
// Tab still meets its Try Again (heard as "Load Base (English) Again") and model menu where they show, after the dictation key's row
// and before the Dictionary's Open.
TEST_F(DictationPage, theRemadeModelRowKeepsItsPlaceInTheTabOrder) {
    auto shown = page();
    loading.retry = [] {};
    for (const auto& phase : {ModelLoadStatus::Phase::downloading(0.5), ModelLoadStatus::Phase::failed("no hub")}) {
        loading.setCurrent(ModelLoadStatus::State{"whisper-base.en", phase, "Whisper Base (English)"});
        QApplication::processEvents();
    }
    std::vector<std::string> stops;
    for (QWidget* at = shown->nextInFocusChain(); at != shown.get(); at = at->nextInFocusChain())
        if ((at->focusPolicy() & Qt::TabFocus) && at->isEnabled() && at->isVisibleTo(shown.get()))
            stops.push_back(QAccessible::queryAccessibleInterface(at)->text(QAccessible::Name).toStdString());
    const auto place = [&](const std::string& name) {
        return std::find(stops.begin(), stops.end(), name) - stops.begin();
    };
    std::string order;
    for (const auto& stop : stops) order += " '" + stop + "'";
    ASSERT_LT(place("Load Base (English) Again"), std::ssize(stops)) << order;
    ASSERT_LT(place("Open Dictionary"), std::ssize(stops)) << order;
    EXPECT_LT(place("Dictation key"), place("Load Base (English) Again")) << order;
    EXPECT_LT(place("Load Base (English) Again"), place("Model")) << order;
    EXPECT_LT(place("Model"), place("Open Dictionary")) << order;
}

TEST_F(DictationPage, narrowingKeptAudioAsksBeforeDeletingIt) {
    struct Case {
        const char* answer;
        bool deleted;
    };
    for (const Case c : {Case{"Keep Existing Audio", false}, Case{"Delete Audio", true}}) {
        SCOPED_TRACE(c.answer);
        Settings settings;
        settings.dictation.keepDictationAudio = true;
        choose(settings);
        keepDictationAudio();
        auto shown = page();
        alerts.shown.clear();
        alerts.reply(c.answer);
        const auto menu = menuOf(*shown, "Keep audio");
        ASSERT_TRUE(menu);
        EXPECT_EQ(texts(*menu), (std::vector<std::string>{"Voice notes", "All dictations ✓", "Text only"}));
        item(*menu, "Voice notes")->trigger();
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_EQ(alerts.shown[0].title, "Delete the audio of 3 saved dictations?");
        EXPECT_FALSE(store.current().dictation.keepDictationAudio) << "the setting holds whatever the answer";
        EXPECT_EQ(history().keptAudioCount(), c.deleted ? 0u : 3u);
        EXPECT_EQ(history().load().size(), 3u) << "the texts stay";
        EXPECT_EQ(audioRemoved > 0, c.deleted);
    }
}

TEST_F(DictationPage, dontKeepAsksWhenDictationsAreSaved) {
    keepDictationAudio();
    auto shown = page();
    alerts.reply("Cancel");
    const auto menu = menuOf(*shown, "History");
    ASSERT_TRUE(menu);
    EXPECT_EQ(texts(*menu), (std::vector<std::string>{"24 hours", "7 days", "30 days ✓", "Forever", "—", "Don't keep"}));
    item(*menu, "Don't keep")->trigger();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].title, "Delete the 3 saved dictations?");
    EXPECT_EQ(store.current().dictation.history, HistoryRetention::month) << "Cancel keeps the old value";
    alerts.reply("Delete");
    const auto again = menuOf(*shown, "History");
    again->actions().back()->trigger();
    EXPECT_EQ(store.current().dictation.history, HistoryRetention::off);
}

TEST_F(DictationPage, theDictionaryAndTheCleanupRows) {
    auto shown = page();
    for (auto* button : shown->findChildren<QAbstractButton*>())
        if (button->text() == "Open") button->click();
    ASSERT_EQ(workspace.opened.size(), 1u);
    EXPECT_EQ(workspace.opened[0], "file://" + (places.config / "dictionary").string());
    EXPECT_TRUE(std::filesystem::exists(places.config / "dictionary"));

    const auto menu = menuOf(*shown, "Text cleanup");
    ASSERT_TRUE(menu);
    EXPECT_EQ(texts(*menu), (std::vector<std::string>{"As Spoken (on this device) ✓", "Clean with Codex · Sela"}));
    item(*menu, "Clean with Codex · Sela")->trigger();
    EXPECT_EQ(store.current().cleanup.mode, CleanupSettings::Mode::codex);
}

TEST_F(DictationPage, theLanguageRows) {
    Settings settings;
    settings.model.id = "whisper-large-v3-turbo";
    settings.language.code = "fr";
    choose(settings);
    auto shown = page();
    EXPECT_TRUE(shown->findChildren<SpokenLanguagesButton*>().isEmpty()) << "a fixed language detects nothing";
    auto languages = menuOf(*shown, "Language");
    ASSERT_TRUE(languages);
    const auto listed = texts(*languages);
    EXPECT_EQ(listed[0], "Automatic");
    EXPECT_EQ(listed[1], "—");
    EXPECT_NE(std::find(listed.begin(), listed.end(), "French ✓"), listed.end());
    EXPECT_EQ(listed.size(), 102u) << "Automatic, a divider and every language";
    item(*languages, "Automatic")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(store.current().language.code, std::nullopt);

    auto buttons = shown->findChildren<SpokenLanguagesButton*>();
    ASSERT_EQ(buttons.size(), 1);
    SpokenLanguagesButton& button = *buttons[0];
    EXPECT_EQ(button.accessibleDescription(), "English, German") << "the computer's languages";
    button.setOpen(true);
    ASSERT_TRUE(button.checklist());
    auto tick = [&](const QString& name) {
        for (auto* row : button.checklist()->rows())
            if (row->text() == name) {
                row->click();
                QApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no row " << name.toStdString();
    };
    tick("German");
    EXPECT_EQ(store.current().language.spoken, (std::vector<std::string>{"en"}));
    EXPECT_TRUE(button.isOpen()) << "the list stays open while ticking";
    tick("Spanish");
    tick("French");
    EXPECT_EQ(button.accessibleDescription(), "English +2");
    QAbstractButton* back = nullptr;
    for (auto* each : button.checklist()->findChildren<QAbstractButton*>())
        if (each->text() == "Use the Computer’s Languages" && each->isVisibleTo(button.checklist())) back = each;
    ASSERT_TRUE(back) << "the way back shows once a list of one's own is stored";
    auto* popover = button.findChild<AnchoredPopover*>();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->arrowEdge(), Qt::BottomEdge);
    expectGoldenInBothAppearances(*popover, "settings-dictation-languages");
    back->click();
    QApplication::processEvents();
    EXPECT_EQ(store.current().language.spoken, std::nullopt);
    EXPECT_EQ(button.accessibleDescription(), "English, German");
    button.setOpen(false);
    QApplication::processEvents();
}

// The spoken languages open from the keyboard as from the pointer: the control is a Tab stop,
// heard as a button named by its row with the languages as its description, and Space or
// Return opens the list.
TEST_F(DictationPage, theLanguagesYouSpeakAreReachedAndOpenedFromTheKeyboard) {
    Settings settings;
    settings.model.id = "whisper-large-v3-turbo";
    choose(settings);
    auto shown = page();
    auto buttons = shown->findChildren<SpokenLanguagesButton*>();
    ASSERT_EQ(buttons.size(), 1);
    SpokenLanguagesButton& button = *buttons[0];
    EXPECT_TRUE(button.focusPolicy() & Qt::TabFocus) << "Tab passes it by";
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::Button);
    EXPECT_EQ(reader->text(QAccessible::Name).toStdString(), "Languages you speak");
    EXPECT_EQ(reader->text(QAccessible::Description).toStdString(), "English, German");
    for (const auto& [key, text] : {std::pair{Qt::Key_Space, " "}, std::pair{Qt::Key_Return, "\r"}}) {
        SCOPED_TRACE(text);
        for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier, QString::fromLatin1(text));
            QApplication::sendEvent(&button, &event);
        }
        QApplication::processEvents();
        EXPECT_TRUE(button.isOpen());
        EXPECT_TRUE(button.checklist());
        button.setOpen(false);
        QApplication::processEvents();
    }
}

TEST_F(DictationPage, theFnKeyHelpOffersRightCtrl) {
    Settings settings;
    settings.hotkey.key = HotkeyKey::fn;
    choose(settings);
    auto shown = page();
    QAbstractButton* fallback = nullptr;
    for (auto* button : shown->findChildren<QAbstractButton*>())
        if (button->text() == "Use Right Ctrl Instead" && button->isVisibleTo(shown.get())) fallback = button;
    ASSERT_TRUE(fallback);
    fitHeight(*shown);
    expectGoldenInBothAppearances(*shown, "settings-dictation-fn-help");
    fallback->click();
    QApplication::processEvents();
    EXPECT_EQ(store.current().hotkey.key, HotkeyKey::rightControl);
}

} // namespace
} // namespace tovrin
