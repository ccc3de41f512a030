#include "OrvelUI/Onboarding/OnboardingView.hpp"

#include <algorithm>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "OrvelUI/Theme/ThemeControls.hpp"

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/MenuBar/MenuBarController.hpp"
#include "OrvelCore/Settings/DictationKeyRow.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelCore/Transcription/ModelLoadStatus.hpp"
#include "OrvelUI/Onboarding/OnboardingWindow.hpp"
#include "OrvelUI/Theme/PillControls.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/FakeStatusItem.hpp"
#include "Support/ScopedLocale.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

using Preview = AccountStore::Preview;

class OnboardingViews : public ThemeSheetTest {
protected:
    OnboardingViews() {
        Settings settings;
        settings.language.spoken = std::vector<std::string>{"en", "es"};
        store.save(settings);
    }

    // The first-run view in a window of `height`, as the user sees it.
    std::unique_ptr<OnboardingView> view(AccountStore& account, OnboardingStep step, int height, int offset = 0,
                                         bool showsLanguages = false,
                                         OnboardingPermissions permissions = {true, true, true}) {
        models.push_back(
            std::make_unique<OnboardingModel>(store.current(), std::vector<std::string>{"en"}, permissions));
        OnboardingView::Options options{.showsLanguages = showsLanguages,
                                        .opensAtLogin = true,
                                        .initialStep = step,
                                        .preview = true,
                                        .previewScrollOffset = offset,
                                        .modelStatus = modelStatus};
        auto made = std::make_unique<OnboardingView>(*models.back(), store, account, [] { return false; }, options);
        made->setFixedSize(420, height);
        made->show();
        return made;
    }

    void expectGolden(QWidget& widget, const std::string& name) {
        for (const auto appearance : {Appearance::light, Appearance::dark}) {
            theme->appearance().setAppearanceOverride(appearance);
            expectMatchesGolden(renderedImage(widget), name + (appearance == Appearance::light ? "-light" : "-dark"));
        }
        theme->appearance().setAppearanceOverride(std::nullopt);
    }

    ScopedLocale locale{"en_US", "UTC"};
    TemporaryFolder folder;
    SettingsStore store{folder / "settings.json", [](const std::string&) {}};
    std::vector<std::unique_ptr<OnboardingModel>> models;
    ModelLoadStatus* modelStatus = nullptr;
};

TEST_F(OnboardingViews, theAccountStepSignedOutAndSignedIn) {
    for (const Preview state : {Preview::disconnected, Preview::connected}) {
        auto account = AccountStore::preview(state);
        auto shown = view(*account, OnboardingStep::account, 508);
        expectGolden(*shown, "onboarding-account-" + std::string(AccountStore::rawValue(state)));
    }
}

// Every text the view shows: its labels and its buttons' titles.
std::vector<std::string> textsOf(QWidget& view) {
    std::vector<std::string> texts;
    for (auto* label : view.findChildren<QLabel*>())
        if (label->isVisibleTo(&view)) texts.push_back(label->text().toStdString());
    for (auto* button : view.findChildren<QAbstractButton*>())
        if (button->isVisibleTo(&view)) texts.push_back(button->text().toStdString());
    return texts;
}

// The account step says the state it is in: an account signed in shows who it is (and what the
// included AI allows) and the way on instead of the sign-in buttons, and a user who finished
// the walkthrough before is welcomed back.
TEST_F(OnboardingViews, theAccountStepShowsTheAccountsStateAndWelcomesAReturningUserBack) {
    struct Case {
        const char* name;
        Preview state;
        bool returning;
        std::vector<std::string> shown;  // each within one of the view's texts
        std::vector<std::string> absent; // none of them a whole text of the view
    };
    const Case cases[] = {
        {"signed out",
         Preview::disconnected,
         false,
         {"Welcome to Tovrin", "Sign in to record your screen and dictate into any application.", "Continue with Google"},
         {"Welcome back", "Continue", "Avery Lindqvist"}},
        {"signed out, returning",
         Preview::disconnected,
         true,
         {"Welcome back", "Sign in again to record your screen and dictate into any application.",
          "Continue with Google"},
         {"Welcome to Tovrin", "Continue"}},
        {"signed in",
         Preview::connected,
         false,
         {"Welcome to Tovrin", "You’re signed in. Continue to set up recording and dictation.", "Avery Lindqvist",
          "avery@example.com", "Continue"},
         {"Continue with Google", "Sign in to record your screen and dictate into any application."}},
        {"signed in at the included AI's limit",
         Preview::limited,
         false,
         {"Avery Lindqvist", "Usage limit reached. Available again ", "Continue"},
         {"Continue with Google"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings = store.current();
        settings.onboarding.completed = c.returning;
        store.save(settings);
        auto account = AccountStore::preview(c.state);
        auto shown = view(*account, OnboardingStep::account, 508);
        const auto texts = textsOf(*shown);
        for (const auto& words : c.shown)
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                    [&](const std::string& text) { return text.find(words) != std::string::npos; }))
                << "\"" << words << "\" is not shown";
        for (const auto& words : c.absent)
            EXPECT_EQ(std::find(texts.begin(), texts.end(), words), texts.end()) << "\"" << words << "\" is shown";
    }
}

TEST_F(OnboardingViews, theSetupStepAtTheTopAndScrolled) {
    auto account = AccountStore::preview(Preview::connected);
    auto top = view(*account, OnboardingStep::setup, 688);
    expectGolden(*top, "onboarding-setup-top");
    auto languages = view(*account, OnboardingStep::setup, 688, 140, true);
    expectGolden(*languages, "onboarding-setup-languages");
}

// The model dictation needs, shown under the title until it is ready: why it failed, with Try
// Again; how far its download is; nothing once it is ready.
TEST_F(OnboardingViews, theSetupStepShowsTheDictationModelUntilItIsReady) {
    auto account = AccountStore::preview(Preview::connected);
    ModelLoadStatus status;
    int retries = 0;
    status.retry = [&retries] { ++retries; };
    const auto state = [](ModelLoadStatus::Phase phase) {
        return ModelLoadStatus::State{"whisper-base.en", std::move(phase), "Whisper Base (English)"};
    };
    status.setCurrent(state(ModelLoadStatus::Phase::failed("the model hub cannot be reached")));
    modelStatus = &status;
    for (const std::string language : {"en", "es"}) {
        useInterfaceLanguage(language);
        auto shown = view(*account, OnboardingStep::setup, 688);
        expectGolden(*shown, "onboarding-setup-model-failed" + std::string(language == "es" ? "-es" : ""));
    }
    useInterfaceLanguage("en");
    auto shown = view(*account, OnboardingStep::setup, 688);
    const auto texts = textsOf(*shown);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Couldn’t load Base (English): the model hub cannot be reached"),
              texts.end()) << ::testing::PrintToString(texts);
    QAbstractButton* again = nullptr;
    for (auto* button : shown->findChildren<QAbstractButton*>())
        if (button->text() == "Try Again") again = button;
    ASSERT_TRUE(again);
    again->click();
    EXPECT_EQ(retries, 1);

    // The same view follows the status as it changes.
    status.setCurrent(state(ModelLoadStatus::Phase::downloading(0.42)));
    QApplication::processEvents();
    expectGolden(*shown, "onboarding-setup-model-downloading");
    const auto downloading = textsOf(*shown);
    EXPECT_NE(std::find(downloading.begin(), downloading.end(), "Downloading Base (English)… 42%"),
              downloading.end()) << ::testing::PrintToString(downloading);
    status.setCurrent(std::nullopt);
    QApplication::processEvents();
    for (const auto& text : textsOf(*shown)) EXPECT_EQ(text.find("Whisper"), std::string::npos) << text;
}

// Spanish texts are longer (the title takes two lines): at rest the setup step still shows its
// last row whole above the footer.
TEST_F(OnboardingViews, theSpanishSetupStepFitsAboveItsFooter) {
    useInterfaceLanguage("es");
    auto account = AccountStore::preview(Preview::connected);
    auto shown = view(*account, OnboardingStep::setup, 688);
    QApplication::processEvents();
    auto* scroll = shown->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    QWidget* last = nullptr;
    for (auto* control : shown->findChildren<TovrinSwitch*>())
        if (control->accessibleName() == QString::fromUtf8("Abrir al iniciar sesión")) last = control;
    ASSERT_TRUE(last);
    QWidget* row = last->parentWidget();
    const QRect inView(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
    EXPECT_LE(inView.bottom(), scroll->viewport()->height()) << "the last row is whole above the footer";
    expectGolden(*shown, "onboarding-setup-top-es");
    useInterfaceLanguage("en");
}

// A computer without a microphone: the row says so and leads to the sound settings.
TEST_F(OnboardingViews, theSetupStepWithoutAMicrophoneInEnglishAndSpanish) {
    auto account = AccountStore::preview(Preview::connected);
    const OnboardingPermissions noMicrophone{.accessibility = true, .microphone = false, .screenRecording = true};
    auto english = view(*account, OnboardingStep::setup, 688, 0, false, noMicrophone);
    expectGolden(*english, "onboarding-setup-no-microphone");
    useInterfaceLanguage("es");
    auto spanish = view(*account, OnboardingStep::setup, 688, 0, false, noMicrophone);
    expectGolden(*spanish, "onboarding-setup-no-microphone-es");
    useInterfaceLanguage("en");
}

// The language list names every language whole and in the interface's language, whatever the
// desktop's own locale (English here), and so does the row's summary.
TEST_F(OnboardingViews, theLanguageListShowsWholeNamesInTheInterfacesLanguage) {
    struct Case {
        const char* language;
        const char* golden; // the English picture is the scrolled setup step's
        std::string summary;
        std::vector<QString> names; // some of the list's rows, the group's title last
    };
    const Case cases[] = {
        {"en", nullptr, "English, Spanish", {"English", "Spanish", "Portuguese", "More Languages"}},
        {"es", "onboarding-setup-languages-es", "Inglés, Español",
         {"Inglés", "Español", "Portugués", QString::fromUtf8("Más idiomas")}},
    };
    auto account = AccountStore::preview(Preview::connected);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        useInterfaceLanguage(c.language);
        auto shown = view(*account, OnboardingStep::setup, 688, 140, true);
        QApplication::processEvents();
        const auto texts = textsOf(*shown);
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.summary), texts.end()) << "the summary is not shown";
        auto* list = shown->findChild<LanguageChecklist*>();
        ASSERT_TRUE(list);
        for (const QString& name : c.names) {
            QAbstractButton* row = nullptr;
            for (auto* button : list->findChildren<QAbstractButton*>())
                if (button->text() == name && button->isVisibleTo(list)) row = button;
            ASSERT_TRUE(row) << name.toStdString() << " is not listed";
            // The text is drawn after the box (or the chevron), at most 24 points in.
            const int needed = row->fontMetrics().horizontalAdvance(name) + 24;
            const int right = row->mapTo(list->viewport(), QPoint(row->width(), 0)).x();
            EXPECT_GE(row->width(), needed) << name.toStdString() << " is cut short";
            EXPECT_LE(right, list->viewport()->width()) << name.toStdString() << " runs past the list";
        }
        if (c.golden) expectGolden(*shown, c.golden);
    }
    useInterfaceLanguage("en");
}

// The button that opens and closes the list of spoken languages says, to a screen reader, what
// it opens or closes: beside it the reader finds only the summary of the languages.
TEST_F(OnboardingViews, theLanguagesButtonIsHeardWithTheLanguagesItOpensOrCloses) {
    const struct {
        const char* language;
        bool showsLanguages;
        QString title, name;
    } cases[] = {
        {"en", false, "Change", "Change spoken languages"},
        {"en", true, "Done", "Done choosing spoken languages"},
        {"es", false, "Cambiar", "Cambiar los idiomas hablados"},
        {"es", true, "Hecho", "Terminar de elegir los idiomas hablados"},
    };
    auto account = AccountStore::preview(Preview::connected);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        useInterfaceLanguage(c.language);
        auto shown = view(*account, OnboardingStep::setup, 688, 0, c.showsLanguages);
        QAbstractButton* button = nullptr;
        for (auto* each : shown->findChildren<QAbstractButton*>())
            if (each->text() == c.title) button = each;
        ASSERT_TRUE(button);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), c.name);
    }
    useInterfaceLanguage("en");
}

// Ticking a language changes its box and the summary, nothing else: the page and the list stay
// where they are under the pointer, so the next click lands on the next language.
TEST_F(OnboardingViews, tickingALanguageLeavesTheListUnderThePointer) {
    auto account = AccountStore::preview(Preview::connected);
    OnboardingModel model(store.current(), {"en"}, {true, true, true});
    OnboardingView shown(model, store, *account, [] { return false; },
                         {.showsLanguages = true, .initialStep = OnboardingStep::setup});
    shown.resize(420, 508); // the least the window gives, on a small screen
    shown.show();
    shown.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
    QScrollArea* page = nullptr;
    for (auto* scroll : shown.findChildren<QScrollArea*>())
        if (!qobject_cast<LanguageChecklist*>(scroll)) page = scroll;
    auto* list = shown.findChild<LanguageChecklist*>();
    ASSERT_TRUE(page && list);
    // The list at the top of the page, as a user scrolls to it.
    page->verticalScrollBar()->setValue(list->mapTo(page->widget(), QPoint(0, 0)).y());
    QApplication::processEvents();
    const int pageScrolled = page->verticalScrollBar()->value();
    ASSERT_GT(pageScrolled, 0);

    auto rows = list->rows();
    ASSERT_GE(rows.size(), 4u);
    // English and Spanish are ticked already: the user ticks French and German, where they see them.
    // On the name, where a person clicks.
    const auto onName = [&](QCheckBox* row) { return shown.mapFromGlobal(row->mapToGlobal(QPoint(30, row->height() / 2))); };
    const QPoint french = onName(rows[2]);
    const QPoint german = onName(rows[3]);
    for (const QPoint& at : {french, german}) {
        auto* under = qobject_cast<QCheckBox*>(shown.childAt(at));
        ASSERT_TRUE(under) << "no language under the pointer at " << at.y();
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&shown, at));
        QApplication::processEvents();
        EXPECT_EQ(page->verticalScrollBar()->value(), pageScrolled) << "the page moved";
        EXPECT_EQ(list->verticalScrollBar()->value(), 0) << "the list moved";
    }
    EXPECT_EQ(model.spokenLanguages(), (std::vector<std::string>{"en", "es", "fr", "de"}));
    auto* under = qobject_cast<QCheckBox*>(shown.childAt(german));
    ASSERT_TRUE(under);
    EXPECT_EQ(under->text(), "German");
    EXPECT_TRUE(under->isChecked());
    EXPECT_TRUE(list->hasFocus()) << "the list clicked in has the keyboard";
    EXPECT_EQ(list->currentRow(), under) << "the box clicked is the list's current row";
}

TEST_F(OnboardingViews, theDictationKeyIsChosenOnTheSetupStep) {
    DictationKeyRow::chooseKey(store, DictationKeyRow::choices().front()); // a key the menu lists
    const HotkeySettings listed = store.current().hotkey;
    auto account = AccountStore::preview(Preview::connected);
    auto shown = view(*account, OnboardingStep::setup, 688);
    auto keyMenu = [&]() -> PillMenu* {
        for (auto* menu : shown->findChildren<PillMenu*>())
            if (menu->accessibleName() == "Dictation key" && menu->isVisibleTo(shown.get())) return menu;
        return nullptr;
    };
    ASSERT_TRUE(keyMenu());
    auto entries = keyMenu()->buildMenu();
    QAction* other = nullptr;
    for (auto* action : entries->actions())
        if (action->isCheckable() && !action->isChecked() && action->text() != "Custom Shortcut…") other = action;
    ASSERT_TRUE(other);
    const QString chosen = other->text();
    other->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(store.current().hotkey == listed) << "the choice is saved";
    ASSERT_TRUE(keyMenu());
    bool ticked = false;
    const auto after = keyMenu()->buildMenu();
    for (auto* action : after->actions())
        if (action->text() == chosen) ticked = action->isChecked();
    EXPECT_TRUE(ticked) << "the row shows the key chosen without the window being remade";
}

QAbstractButton* buttonTitled(QWidget& root, const QString& title) {
    for (auto* button : root.findChildren<QAbstractButton*>())
        if (button->text() == title && button->isVisible()) return button;
    return nullptr;
}

class OnboardingWindowTest : public OnboardingViews {
protected:
    OnboardingWindowTest() {
        OnboardingWindow::install({.store = store,
                                   .account = *account,
                                   .menuBar = menuBar,
                                   .allowsCapture = [this] { return allowsCapture; },
                                   .permissions = [this] { return permissions; },
                                   .openSoundSettings = {},
                                   .opensAtLogin = [] { return false; },
                                   .setOpensAtLogin = {},
                                   .modelStatus = &modelLoad});
        menuBar.onOpenRecordings = [this] { ++openedApp; };
    }
    ~OnboardingWindowTest() override { OnboardingWindow::uninstall(); }

    std::unique_ptr<AccountStore> account = AccountStore::preview(Preview::disconnected);
    FakeStatusItem item;
    FakeAppAccess access;
    UpdateStatus updates;
    MenuBarController menuBar{{.mainQueue = queue, .clock = queue, .statusItem = item, .access = access,
                               .updates = updates}};
    bool allowsCapture = false;
    OnboardingPermissions permissions{true, true, true};
    int openedApp = 0;
    ModelLoadStatus modelLoad;
};

TEST_F(OnboardingWindowTest, oneWindowMadeOnFirstUseAndShownOnTheAccountStep) {
    EXPECT_FALSE(OnboardingWindow::window());
    OnboardingWindow::show();
    QWidget* first = OnboardingWindow::window();
    ASSERT_TRUE(first);
    EXPECT_TRUE(OnboardingWindow::isVisible());
    EXPECT_EQ(OnboardingWindow::model()->step(), OnboardingStep::account);
    const int request = OnboardingWindow::model()->accountRequestID();

    OnboardingWindow::present();
    EXPECT_EQ(OnboardingWindow::window(), first);
    EXPECT_EQ(OnboardingWindow::model()->accountRequestID(), request) << "presenting asks for no new step";
    OnboardingWindow::show();
    EXPECT_EQ(OnboardingWindow::model()->accountRequestID(), request + 1);

    OnboardingWindow::close();
    EXPECT_FALSE(OnboardingWindow::isVisible());
    EXPECT_EQ(OnboardingWindow::window(), first) << "closing keeps the window for the next show";
}

TEST_F(OnboardingWindowTest, startUpShowsItOnlyWhenSomethingIsMissing) {
    Settings done = store.current();
    done.onboarding.completed = true;
    store.save(done);
    OnboardingWindow::showIfNeeded(store, menuBar);
    EXPECT_FALSE(OnboardingWindow::isVisible());
    EXPECT_FALSE(menuBar.missingPermission);

    // Keyboard access ready, no microphone: the tray names the microphone.
    permissions.microphone = false;
    OnboardingWindow::showIfNeeded(store, menuBar);
    EXPECT_TRUE(OnboardingWindow::isVisible());
    EXPECT_EQ(menuBar.missingPermission, MenuBarController::MissingPermission::microphone);

    permissions.accessibility = false;
    OnboardingWindow::showIfNeeded(store, menuBar);
    EXPECT_TRUE(OnboardingWindow::isVisible());
    EXPECT_EQ(menuBar.missingPermission, MenuBarController::MissingPermission::keyboardAccess);
}

TEST_F(OnboardingWindowTest, signingInLeadsToSetupAndFinishingOpensTheApp) {
    OnboardingWindow::show();
    EXPECT_EQ(OnboardingWindow::model()->step(), OnboardingStep::account);
    allowsCapture = true;
    account->changed.emit();
    EXPECT_EQ(OnboardingWindow::model()->step(), OnboardingStep::setup);

    QAbstractButton* start = buttonTitled(*OnboardingWindow::window(), "Get Started");
    ASSERT_TRUE(start);
    start->click();
    EXPECT_TRUE(store.current().onboarding.completed);
    EXPECT_EQ(openedApp, 1);
    EXPECT_FALSE(OnboardingWindow::isVisible());
    EXPECT_FALSE(menuBar.missingPermission);
}

// The window opens with the keyboard on its step's first control, where the person goes on,
// not on the panel that scrolls the steps: the first provider's button, and once signed in,
// the first setting of the setup step.
TEST_F(OnboardingWindowTest, eachStepOpensWithTheKeyboardOnItsFirstControl) {
    const auto heard = [] {
        QWidget* window = OnboardingWindow::window();
        QWidget* focus = window ? window->focusWidget() : nullptr;
        if (!focus) return std::string("(nothing)");
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(focus);
        return reader ? reader->text(QAccessible::Name).toStdString() : std::string();
    };
    const struct {
        const char* step;
        std::function<void()> reach;
        std::string first;
    } cases[] = {{"signing in", [] { OnboardingWindow::show(); }, "Continue with Microsoft"},
                 {"setting up",
                  [this] {
                      allowsCapture = true;
                      account->changed.emit();
                  },
                  "Dictation key"},
                 // The model's line is made anew as the step opens: the old one's button, hidden
                 // until it goes, is passed over, and the new one shows only after.
                 {"opened again as the model fails to load",
                  [this] {
                      modelLoad.retry = [] {};
                      modelLoad.setCurrent(ModelLoadStatus::State{
                          "whisper-base.en", ModelLoadStatus::Phase::failed("no connection"), "Whisper Base (English)"});
                      OnboardingWindow::close();
                      OnboardingWindow::show();
                      modelLoad.setCurrent(ModelLoadStatus::State{"whisper-base.en",
                                                                  ModelLoadStatus::Phase::failed("the model hub cannot be reached"),
                                                                  "Whisper Base (English)"});
                  },
                  "Dictation key"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        c.reach();
        QApplication::processEvents();
        EXPECT_EQ(heard(), c.first);
    }
}

TEST_F(OnboardingWindowTest, theTraysFixOpensTheSetupStep) {
    ASSERT_TRUE(menuBar.onGrantPermissions);
    permissions.accessibility = false;
    menuBar.onGrantPermissions();
    ASSERT_TRUE(OnboardingWindow::isVisible());
    EXPECT_EQ(OnboardingWindow::model()->step(), OnboardingStep::setup);
    EXPECT_FALSE(OnboardingWindow::model()->permissions().accessibility);

    OnboardingWindow::uninstall();
    EXPECT_FALSE(menuBar.onGrantPermissions) << "no handler outlives the window";
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

// The first-run window is often the first the program shows: the keyboard's ring is there too.
TEST_F(OnboardingViews, theKeyboardsRingShowsRoundTheControlTabReaches) {
    auto account = AccountStore::preview(Preview::connected);
    auto shown = view(*account, OnboardingStep::setup, 688);
    QApplication::setActiveWindow(shown.get());
    QApplication::processEvents();
    QWidget* reached = nullptr;
    for (int press = 0; press < 30 && !reached; ++press) {
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : shown.get();
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focus, &tab);
        QApplication::processEvents();
        reached = dynamic_cast<TovrinSwitch*>(QApplication::focusWidget());
    }
    ASSERT_TRUE(reached) << "Tab reaches the setup step's switch";
    EXPECT_TRUE(KeyboardFocus::showsRingOn(reached)) << reached->accessibleName().toStdString();
}

} // namespace
} // namespace tovrin
