#include "OrvelUI/Settings/SettingsWindowView.hpp"

#include <QAccessible>
#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QWindow>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

#include "OrvelCore/Account/AccountStore.hpp"
#include "OrvelCore/Foundation/UserDefaults.hpp"
#include "OrvelCore/Meetings/CalendarConnections.hpp"
#include "OrvelCore/Recording/ShortcutStatus.hpp"
#include "OrvelCore/SettingsFile/SettingsStore.hpp"
#include "OrvelUI/Theme/KeyboardFocus.hpp"
#include "OrvelUI/Theme/PillControls.hpp"
#include "OrvelUI/Theme/ThemeControls.hpp"
#include "OrvelUI/Theme/ThemePainting.hpp"
#include "OrvelCore/Settings/DictationKeyRow.hpp"
#include "OrvelCore/Settings/EngineGroups.hpp"
#include "OrvelUI/Meetings/CalendarConnectionsView.hpp"
#include "OrvelUI/Settings/IntegrationsSectionView.hpp"
#include "OrvelUI/Settings/ShortcutsGroup.hpp"
#include "Support/FakeAlertPresenter.hpp"
#include "Support/FakeRecordingServices.hpp"
#include "Support/MemoryKeychain.hpp"
#include "Support/ScopedLocale.hpp"
#include "Support/TemporaryFolder.hpp"
#include "UI/GoldenImage.hpp"
#include "UI/ThemeSheet.hpp"

namespace tovrin {
namespace {

class SettingsWindowViews : public ThemeSheetTest {
protected:
    SettingsViewServices services(SettingsStore* other = nullptr) {
        return {.store = other ? *other : store,
                .account = *account,
                .alerts = &alerts,
                .workspace = &workspace,
                .keychain = nullptr,
                .loginItem = {[this] { return loginAvailable; }, [this] { return loginEntry; },
                              [this](bool on) { loginEntry = on; }},
                .shortcutStatus = &status,
                .trialGrab = [this](const KeyCombo& combo) { return combo.display() != heldElsewhere; },
                .places = TranscriptionSection::Places{folder / "support", folder / "recordings", folder / "config"}};
    }

    // Shows every page in English and then in Spanish and hands each to `check`; the
    // interface speaks English again afterwards.
    static void forEachPageInEachLanguage(
        const SettingsViewServices& given,
        const std::function<void(const std::string& language, SettingsTab tab, SettingsView& view)>& check) {
        for (const char* language : {"en", "es"}) {
            useInterfaceLanguage(language);
            for (const SettingsTab tab : allSettingsTabs) {
                SCOPED_TRACE(std::string(language) + " " + std::string(rawValue(tab)));
                SettingsNavigation navigation;
                navigation.setTab(tab);
                SettingsView view(given, navigation, nullptr);
                view.show();
                QApplication::processEvents();
                check(language, tab, view);
            }
        }
        useInterfaceLanguage("en");
    }

    TemporaryFolder folder;
    SettingsStore store{folder / "settings.json"};
    std::unique_ptr<AccountStore> account = AccountStore::preview(AccountStore::Preview::connected);
    FakeAlertPresenter alerts;
    FakeWorkspace workspace;
    bool loginAvailable = true;
    bool loginEntry = false;
    ShortcutStatus status;
    std::string heldElsewhere = "Ctrl+Alt+Super+K";
};

// A key press as the X11 platform delivers it: the keysym and the modifiers held.
void press(QWidget& target, unsigned long keysym, Qt::KeyboardModifiers modifiers, bool release = false) {
    QKeyEvent event(release ? QEvent::KeyRelease : QEvent::KeyPress, Qt::Key_unknown, modifiers, 0, quint32(keysym), 0);
    QApplication::sendEvent(&target, &event);
}

QAbstractButton* buttonTitled(QWidget& view, const QString& title) {
    for (auto* button : view.findChildren<QAbstractButton*>())
        if (button->text() == title && button->isVisibleTo(&view)) return button;
    return nullptr;
}

TovrinSwitch* switchNamed(QWidget& view, const QString& name) {
    for (auto* control : view.findChildren<TovrinSwitch*>())
        if (control->accessibleName() == name) return control;
    return nullptr;
}

TEST_F(SettingsWindowViews, theGeneralAndAccountPages) {
    ScopedLocale zone("en_US", "UTC");
    SettingsNavigation navigation;
    SettingsView view(services(), navigation, nullptr);
    view.show(); // lays out the scrolling page as the window does
    QApplication::processEvents();
    expectGoldenInBothAppearances(view, "settings-general");
    navigation.setTab(SettingsTab::account);
    QApplication::processEvents();
    expectGoldenInBothAppearances(view, "settings-account");
    navigation.setTab(SettingsTab::recording);
    QApplication::processEvents();
    expectGoldenInBothAppearances(view, "settings-recording");
    navigation.setTab(SettingsTab::dictation);
    QApplication::processEvents();
    expectGoldenInBothAppearances(view, "settings-dictation");
    // Without a keyring the integrations page says it cannot be offered.
    navigation.setTab(SettingsTab::integrations);
    QApplication::processEvents();
    expectGoldenInBothAppearances(view, "settings-not-built");
}

TEST_F(SettingsWindowViews, aBuildWithoutSignInSaysSoOnceOnTheAccountPage) {
    ScopedLocale zone("en_US", "UTC");
    account = std::make_unique<AccountStore>(AccountStore::Options{.serviceBase = ""});
    account->refresh();
    SettingsNavigation navigation;
    navigation.setTab(SettingsTab::account);
    for (const auto& [language, sentence] :
         {std::pair{"en", "Sign-in is not configured in this build."},
          std::pair{"es", "El inicio de sesión no está configurado en esta versión."}}) {
        SCOPED_TRACE(language);
        useInterfaceLanguage(language);
        SettingsView view(services(), navigation, nullptr);
        view.show();
        QApplication::processEvents();
        int shown = 0;
        for (auto* label : view.findChildren<QLabel*>())
            shown += label->isVisibleTo(&view) && label->text() == QString::fromUtf8(sentence) ? 1 : 0;
        EXPECT_EQ(shown, 1) << "the pane's error row alone says it";
        expectGoldenInBothAppearances(view, std::string("settings-account-not-configured-") + language);
    }
    useInterfaceLanguage("en");
}

TEST_F(SettingsWindowViews, theIntegrationsPageNeedsTheKeyring) {
    ScopedLocale zone("en_US", "UTC");
    SettingsNavigation navigation;
    navigation.setTab(SettingsTab::integrations);
    SettingsView without(services(), navigation, nullptr);
    without.show();
    QApplication::processEvents();
    EXPECT_TRUE(without.findChildren<IntegrationsSectionView*>().isEmpty()) << "no keyring, no page";

    MemoryKeychain keychain;
    auto withKeyring = services();
    withKeyring.keychain = &keychain;
    SettingsView view(withKeyring, navigation, nullptr);
    view.show();
    QApplication::processEvents();
    ASSERT_EQ(view.findChildren<IntegrationsSectionView*>().size(), 1);
    expectGoldenInBothAppearances(view, "settings-integrations");
}

// Longer titles in another language must not push a page past the window's edge: the page
// scrolls down only, so what it does not fit is cut off at the right. And the pages that
// scroll and those that do not share one column, so switching tabs moves nothing sideways.
TEST_F(SettingsWindowViews, everyPageFitsTheSameColumnInEachLanguage) {
    ScopedLocale zone("en_US", "UTC");
    MemoryKeychain keychain;
    auto withKeyring = services();
    withKeyring.keychain = &keychain;
    std::set<int> columns;
    bool someScroll = false;
    bool someDoNot = false;
    forEachPageInEachLanguage(withKeyring, [&](const std::string&, SettingsTab, SettingsView& view) {
        const auto areas = view.findChildren<QScrollArea*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(areas.size(), 1);
        const QScrollArea& page = *areas.front();
        ASSERT_TRUE(page.widget());
        EXPECT_LE(page.widget()->width(), page.viewport()->width());
        columns.insert(page.viewport()->width());
        const bool scrolls = page.verticalScrollBar()->maximum() > 0;
        someScroll = someScroll || scrolls;
        someDoNot = someDoNot || !scrolls;
    });
    EXPECT_TRUE(someScroll && someDoNot) << "the pages include both kinds";
    EXPECT_EQ(columns.size(), 1u);
}

TEST_F(SettingsWindowViews, theCalendarsPageNeedsTheApplicationsConnections) {
    ScopedLocale zone("en_US", "UTC");
    SettingsNavigation navigation;
    navigation.setTab(SettingsTab::calendars);
    SettingsView without(services(), navigation, nullptr);
    without.show();
    QApplication::processEvents();
    EXPECT_TRUE(without.findChildren<CalendarConnectionsView*>().isEmpty()) << "no connections, no page";

    UserDefaults defaults;
    CalendarMemoryCredentials stored;
    CalendarConnections connections{{.mainQueue = queue,
                                     .clock = queue,
                                     .defaults = defaults,
                                     .credentials = stored.access(),
                                     .configuration = [] { return std::optional<CalendarOAuthConfig>(); },
                                     .activate = [] {}}};
    CalendarConnections::setShared(&connections);
    struct Unshare {
        ~Unshare() { CalendarConnections::setShared(nullptr); }
    } unshare;
    connections.connected = {CalendarProvider::google};
    connections.names[CalendarProvider::google] = "ana@example.com";
    SettingsView view(services(), navigation, nullptr);
    view.show();
    QApplication::processEvents();
    ASSERT_EQ(view.findChildren<CalendarConnectionsView*>().size(), 1);
    // Restoring the stored accounts redraws the rows: the old ones must not stay behind.
    int disconnects = 0;
    for (auto* button : view.findChildren<QAbstractButton*>())
        if (button->text() == "Disconnect" && button->isVisibleTo(&view)) ++disconnects;
    EXPECT_EQ(disconnects, 1);
    expectGoldenInBothAppearances(view, "settings-calendars");
}

TEST_F(SettingsWindowViews, aPreviewNavigationDrawsTheCalendarsPageInTheStateItNames) {
    // Pictures of the window run without the application's connections: the page still shows,
    // and follows each state the navigation is given.
    SettingsNavigation navigation;
    navigation.setPreviewLinear(true);
    navigation.setTab(SettingsTab::calendars);
    SettingsView view(services(), navigation, nullptr);
    view.show();
    for (const CalendarPanePreview mode :
         {CalendarPanePreview::mixed, CalendarPanePreview::disconnected, CalendarPanePreview::connecting,
          CalendarPanePreview::expired, CalendarPanePreview::macDenied, CalendarPanePreview::appleConnected,
          CalendarPanePreview::appleConnecting}) {
        navigation.setCalendarPreview(mode);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto pages = view.findChildren<CalendarConnectionsView*>();
        ASSERT_EQ(pages.size(), 1) << static_cast<int>(mode);
        EXPECT_EQ(pages.front()->shownRows(),
                  CalendarConnectionsPane::rows(CalendarConnectionsPane::previewState(mode)))
            << static_cast<int>(mode);
    }
}

TEST_F(SettingsWindowViews, aPreviewPageDoesNotScrollAndTheApplicationsDoes) {
    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview);
        SettingsNavigation navigation;
        if (preview) navigation.setPreviewLinear(true);
        SettingsView view(services(), navigation, nullptr);
        view.show();
        QApplication::processEvents();
        const auto areas = view.findChildren<QScrollArea*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(areas.size(), 1);
        EXPECT_EQ(areas.front()->verticalScrollBar()->isVisible(), !preview);
    }
}

TEST_F(SettingsWindowViews, theSidebarChoosesThePage) {
    SettingsNavigation navigation;
    SettingsView view(services(), navigation, nullptr);
    ASSERT_TRUE(buttonTitled(view, "Reset…"));
    buttonTitled(view, "Recording")->click();
    EXPECT_EQ(navigation.tab(), SettingsTab::recording);
    QApplication::processEvents();
    EXPECT_EQ(buttonTitled(view, "Reset…"), nullptr);
    EXPECT_TRUE(buttonTitled(view, "Recording")->isChecked());
    EXPECT_FALSE(buttonTitled(view, "General")->isChecked());

    // A screen reader toggles a tab instead of clicking it; toggling the shown one off keeps it.
    QAccessible::queryAccessibleInterface(buttonTitled(view, "Account"))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(navigation.tab(), SettingsTab::account);
    buttonTitled(view, "Account")->toggle();
    EXPECT_EQ(navigation.tab(), SettingsTab::account);
    EXPECT_TRUE(buttonTitled(view, "Account")->isChecked());
    EXPECT_FALSE(buttonTitled(view, "Recording")->isChecked());
}

TEST_F(SettingsWindowViews, theGeneralPageRunsItsRows) {
    SettingsNavigation navigation;
    SettingsView view(services(), navigation, nullptr);

    auto* login = switchNamed(view, "Open at login");
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->isEnabled());
    login->click();
    EXPECT_TRUE(loginEntry);
    EXPECT_TRUE(login->isChecked());

    // Hands-free is saved at once.
    switchNamed(view, "Hands-free")->click();
    EXPECT_FALSE(store.current().hotkey.handsFree);
    QApplication::processEvents();

    buttonTitled(view, "Open")->click();
    EXPECT_EQ(workspace.opened, std::vector<std::string>{"file://" + store.file().string()});

    Settings changed = store.current();
    changed.dock.show = false;
    store.save(changed);
    alerts.reply("Reset");
    buttonTitled(view, "Reset…")->click();
    EXPECT_EQ(store.current(), Settings{});

    // Launch at login off the installed tree: the switch is disabled and says why, to a screen
    // reader and on the page.
    loginAvailable = false;
    SettingsView bare(services(), navigation, nullptr);
    bare.show();
    QApplication::processEvents();
    auto* disabled = switchNamed(bare, "Open at login");
    EXPECT_FALSE(disabled->isEnabled());
    const QString why = "Available when Tovrin runs from its installed copy";
    EXPECT_EQ(disabled->toolTip(), why);
    bool shown = false;
    for (auto* label : bare.findChildren<QLabel*>()) shown = shown || (label->isVisibleTo(&bare) && label->text() == why);
    EXPECT_TRUE(shown) << "the reason is not on the page";
    expectGoldenInBothAppearances(bare, "settings-general-no-login");
}

// A screen reader hears each shortcut of the General page by what it does, the keys as its
// value, in the interface's language; the fixed Record App shortcut is among them, a text that
// cannot be changed.
TEST_F(SettingsWindowViews, theShortcutsAreNamedByTheirJobsWithTheKeysAsTheirValue) {
    struct Shortcut {
        QString name;
        QAccessible::Role role;
        QString value;
    };
    struct Case {
        const char* language;
        std::vector<Shortcut> shortcuts;
    };
    const Case cases[] = {
        {"en",
         {{"Record Screen", QAccessible::Button, "Ctrl+Alt+Super+R"},
          {QString::fromUtf8("Record App or Window…"), QAccessible::EditableText, "Ctrl+Alt+Super+W"},
          {"Record Audio", QAccessible::Button, "Off"}}},
        {"es",
         {{"Grabar pantalla", QAccessible::Button, "Ctrl+Alt+Super+R"},
          {QString::fromUtf8("Grabar app o ventana…"), QAccessible::EditableText, "Ctrl+Alt+Super+W"},
          {"Grabar audio", QAccessible::Button, "Desactivado"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        useInterfaceLanguage(c.language);
        SettingsNavigation navigation;
        SettingsView view(services(), navigation, nullptr);
        view.show();
        QApplication::processEvents();
        std::vector<QAccessibleInterface*> controls;
        for (auto* widget : view.findChildren<QWidget*>())
            if (widget->isVisibleTo(&view))
                if (auto* control = QAccessible::queryAccessibleInterface(widget)) controls.push_back(control);
        for (const auto& shortcut : c.shortcuts) {
            SCOPED_TRACE(shortcut.name.toStdString());
            // The row's title is a label of the same name: the shortcut is the one with the keys.
            const auto found = std::find_if(controls.begin(), controls.end(), [&](QAccessibleInterface* control) {
                return control->role() == shortcut.role && control->text(QAccessible::Name) == shortcut.name &&
                       control->text(QAccessible::Description) == shortcut.value;
            });
            ASSERT_NE(found, controls.end()) << "no such control with its keys";
            if (shortcut.role == QAccessible::StaticText) {
                EXPECT_EQ((*found)->text(QAccessible::Value), shortcut.value);
            }
            // Nothing is named by its keys alone.
            EXPECT_TRUE(std::none_of(controls.begin(), controls.end(), [&](QAccessibleInterface* control) {
                return control->text(QAccessible::Name) == shortcut.value;
            })) << shortcut.value.toStdString() << " names a control";
        }
    }
    useInterfaceLanguage("en");
}

// A recorded dictation shortcut is drawn as key caps on a button that opens the key menu: a
// screen reader hears the job and then the keys as they are spoken, as for a key just saved.
TEST_F(SettingsWindowViews, aRecordedDictationKeyIsHeardWithItsKeys) {
    Settings settings = store.current();
    settings.hotkey.combo = KeyCombo{.keyCode = 2, .control = true, .option = true};
    ASSERT_FALSE(store.save(settings));
    SettingsNavigation navigation;
    SettingsView view(services(), navigation, nullptr);
    view.show();
    QApplication::processEvents();
    auto* row = view.findChild<HotkeyRowView*>();
    ASSERT_TRUE(row);
    ASSERT_EQ(row->findChild<PillMenu*>(), nullptr) << "a recorded key has no listed entry";
    auto* button = row->findChild<QAbstractButton*>();
    ASSERT_TRUE(button);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->text(QAccessible::Name).toStdString(), "Dictation key");
    EXPECT_EQ(reader->text(QAccessible::Description).toStdString(), "Control Alt D");
}

TEST_F(SettingsWindowViews, aRecordingShortcutIsRecordedFromTheKeysPressed) {
    SettingsNavigation navigation;
    SettingsView view(services(), navigation, nullptr);
    view.show();
    const Qt::KeyboardModifiers three = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

    // Record Audio is off: its button reads "Off".
    ASSERT_TRUE(buttonTitled(view, "Off"));
    buttonTitled(view, "Off")->click();
    EXPECT_TRUE(status.capturing);
    ASSERT_TRUE(buttonTitled(view, "Type a shortcut…"));
    press(view, 0xffe3, Qt::ControlModifier); // Control_L alone waits for the key
    EXPECT_TRUE(status.capturing);
    press(view, 'a', three);
    EXPECT_FALSE(status.capturing);
    EXPECT_EQ(store.current().shortcuts.recordAudio, (KeyCombo{.keyCode = 0, .control = true, .option = true,
                                                               .command = true}));
    QApplication::processEvents(); // the page follows the saved settings

    // Another application's combination on Record Screen: refused, nothing saved.
    buttonTitled(view, "Ctrl+Alt+Super+R")->click();
    press(view, 'k', three);
    EXPECT_EQ(store.current().shortcuts.record, ShortcutSettings::defaultRecord);
    bool warned = false;
    for (auto* label : view.findChildren<QLabel*>())
        warned = warned || (label->isVisibleTo(&view) && label->text() == "Another app has this shortcut; pick another");
    EXPECT_TRUE(warned);

    // Escape ends the capture and saves nothing; the window hiding stops one too.
    buttonTitled(view, "Ctrl+Alt+Super+R")->click();
    press(view, 0xff1b, {});
    EXPECT_FALSE(status.capturing);
    EXPECT_EQ(store.current().shortcuts.record, ShortcutSettings::defaultRecord);

    // The recording controller finds the saved one held by another program.
    const auto warnings = [&view] {
        int count = 0;
        for (auto* label : view.findChildren<QLabel*>())
            count += label->isVisibleTo(&view) && label->text() == "Another app has this shortcut; pick another";
        return count;
    };
    EXPECT_EQ(warnings(), 0);
    status.recordTaken = true;
    status.publish();
    EXPECT_EQ(warnings(), 1);
    status.recordTaken = false;

    SettingsWindowWidget window(services(), navigation);
    window.present();
    buttonTitled(window, "Ctrl+Alt+Super+R")->click();
    ASSERT_TRUE(status.capturing);
    window.close();
    EXPECT_FALSE(status.capturing);
}

TEST_F(SettingsWindowViews, theDictationKeyFromTheMenuOrRecorded) {
    SettingsNavigation navigation;
    SettingsView view(services(), navigation, nullptr);
    view.show();
    const auto menuOf = [&] { return view.findChild<HotkeyRowView*>(); };
    ASSERT_TRUE(menuOf());
    // A fresh install's key is the menu's first entry, ticked, not a custom trigger.
    ASSERT_TRUE(menuOf()->findChild<PillMenu*>()) << "right Ctrl shows as a listed key";
    const auto fresh = menuOf()->findChild<PillMenu*>()->buildMenu();
    ASSERT_FALSE(fresh->actions().isEmpty());
    EXPECT_EQ(fresh->actions().front()->text().toStdString(), "Right Ctrl");
    EXPECT_TRUE(fresh->actions().front()->isChecked());

    // Recording Ctrl+Alt+D: pressed in order, then let go.
    menuOf()->startRecording();
    EXPECT_TRUE(status.capturing);
    const unsigned long controlL = 0xffe3, altL = 0xffe9;
    press(view, controlL, {});
    press(view, altL, Qt::ControlModifier);
    press(view, 'd', Qt::ControlModifier | Qt::AltModifier);
    press(view, 'd', Qt::ControlModifier | Qt::AltModifier, true);
    press(view, altL, Qt::ControlModifier | Qt::AltModifier, true);
    press(view, controlL, Qt::ControlModifier, true);
    EXPECT_FALSE(status.capturing);
    EXPECT_EQ(store.current().hotkey.combo, (KeyCombo{.keyCode = 2, .control = true, .option = true}));
    QApplication::processEvents();
    ASSERT_TRUE(menuOf()->findChild<QAbstractButton*>());
    EXPECT_EQ(menuOf()->findChild<QAbstractButton*>()->accessibleName().toStdString(),
              "Saved: " + store.current().hotkey.trigger().spokenName())
        << "the recorded shortcut is announced";

    // Another recording, refused: R alone needs a modifier; Escape keeps the trigger.
    menuOf()->startRecording();
    press(view, 'r', {});
    press(view, 'r', {}, true);
    EXPECT_TRUE(status.capturing);
    EXPECT_EQ(menuOf()->recorder().problem(), (ShortcutConflict{ShortcutConflict::Kind::needsModifier, ""}));
    press(view, 0xff1b, {});
    EXPECT_FALSE(status.capturing);
    EXPECT_EQ(store.current().hotkey.combo, (KeyCombo{.keyCode = 2, .control = true, .option = true}));

    // An offered key from the menu shows in a menu of its own.
    QApplication::processEvents();
    ASSERT_TRUE(menuOf()->findChild<QAbstractButton*>());
    DictationKeyRow::chooseKey(store, HotkeyKey::rightOption);
    QApplication::processEvents();
    auto* pill = menuOf()->findChild<PillMenu*>();
    ASSERT_TRUE(pill);
    const auto entries = pill->buildMenu();
    std::vector<std::string> titles;
    for (QAction* action : entries->actions())
        if (!action->isSeparator()) titles.push_back(action->text().toStdString() + (action->isChecked() ? " ✓" : ""));
    EXPECT_EQ(titles, (std::vector<std::string>{"Right Ctrl", "fn", "Right Super", "Right Alt ✓", "Left Alt",
                                                "Custom Shortcut…"}));
}

TEST_F(SettingsWindowViews, theRecordingPageFollowsTheFile) {
    SettingsNavigation navigation;
    navigation.setTab(SettingsTab::recording);
    SettingsView view(services(), navigation, nullptr);
    auto* speakers = switchNamed(view, "Tell who speaks");
    ASSERT_TRUE(speakers);
    EXPECT_TRUE(speakers->isChecked());
    speakers->click();
    EXPECT_FALSE(store.current().recording.speakers);

    // A change made elsewhere (a hand edit the store reloads) shows at once.
    Settings edited = store.current();
    edited.recording.microphone = false;
    edited.recording.summary = "claude";
    store.save(edited);
    QApplication::processEvents();
    EXPECT_FALSE(switchNamed(view, "Microphone")->isChecked());
    auto menu = view.findChild<PillMenu*>()->buildMenu();
    std::vector<std::pair<std::string, bool>> entries;
    for (QAction* action : menu->actions()) entries.emplace_back(action->text().toStdString(), action->isChecked());
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, bool>>{
                           {"Tovrin AI", false}, {"Claude Code", true}, {"Codex", false}, {"Off", false}}));
    menu->actions()[3]->trigger();
    EXPECT_EQ(store.current().recording.summary, "off");
}

TEST_F(SettingsWindowViews, theToolsAreCheckedAnewWhenTheirGroupsReturnAndWhenAWindowComesToTheFront) {
    int models = 0;
    int loads = 0;
    auto given = services();
    given.engineStatus = [&] {
        ++models;
        return std::make_unique<EngineStatusModel>(
            [&](SummaryEngine, std::function<void(EngineStatus)> completion) {
                ++loads;
                completion(EngineStatus{});
            },
            nullptr);
    };
    const auto chooseSummary = [this](const char* value) {
        Settings edited = store.current();
        edited.recording.summary = value;
        store.save(edited);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    chooseSummary("claude");
    SettingsNavigation navigation;
    navigation.setTab(SettingsTab::recording);
    SettingsView view(given, navigation, nullptr);
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(models, 1);
    EXPECT_GE(loads, 2) << "both tools, when their groups appear";

    int before = loads;
    chooseSummary("codex");
    EXPECT_EQ(models, 1) << "the groups stayed on screen: the same model";
    chooseSummary("off");
    chooseSummary("claude");
    EXPECT_EQ(models, 2) << "the groups came back: a new model, not the old statuses";
    EXPECT_GE(loads, before + 2);

    // Any window of the program coming to the front checks again, not only this one.
    before = loads;
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::setActiveWindow(&other);
    QApplication::processEvents();
    if (QGuiApplication::focusWindow() != other.windowHandle())
        GTEST_SKIP() << "this display gives no window the focus";
    EXPECT_GE(loads, before + 2);
    loginEntry = true;
    view.activateWindow();
    QApplication::setActiveWindow(&view);
    QApplication::processEvents();
    navigation.setTab(SettingsTab::general);
    QApplication::processEvents();
    EXPECT_TRUE(switchNamed(view, "Open at login")->isChecked()) << "the autostart entry is read again";
}

TEST_F(SettingsWindowViews, escapeAndCtrlWCloseTheWindowWhichKeepsItsTab) {
    SettingsNavigation navigation;
    SettingsWindowWidget window(services(), navigation);
    EXPECT_EQ(window.size(), QSize(780, 532));
    EXPECT_EQ(window.windowTitle(), "Settings");
    // The window's own keys; the pages' Ctrl+Tab and Ctrl+Page keys are the view's.
    const auto shortcuts = window.findChildren<QShortcut*>(Qt::FindDirectChildrenOnly);
    std::vector<QKeySequence> keys;
    for (auto* shortcut : shortcuts) keys.push_back(shortcut->key());
    EXPECT_EQ(keys, (std::vector<QKeySequence>{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}));

    for (auto* shortcut : shortcuts) {
        window.present();
        navigation.setTab(SettingsTab::dictation);
        ASSERT_TRUE(window.isVisible());
        Q_EMIT shortcut->activated();
        EXPECT_FALSE(window.isVisible());
        window.present();
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(buttonTitled(window, "Dictation")->isChecked());
    }
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

// Tab from the window's first control on, the keyboard's ring shows round the control it
// reaches, on the page's colours in both appearances.
TEST_F(SettingsWindowViews, theKeyboardsRingShowsRoundTheControlTabReaches) {
    ScopedLocale zone("en_US", "UTC");
    KeyboardFocus::install();
    SettingsNavigation navigation;
    SettingsView view(services(), navigation, nullptr);
    view.show();
    QApplication::setActiveWindow(&view);
    QApplication::processEvents();
    TovrinSwitch* reached = nullptr;
    for (int press = 0; press < 30 && !reached; ++press) {
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &view;
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focus, &tab);
        QApplication::processEvents();
        reached = dynamic_cast<TovrinSwitch*>(QApplication::focusWidget());
    }
    ASSERT_TRUE(reached) << "Tab reaches a switch of the General page";
    EXPECT_TRUE(KeyboardFocus::showsRingOn(reached)) << reached->accessibleName().toStdString();
    expectGoldenInBothAppearances(view, "settings-general-keyboard-focus");
}

// Tab round a page taller than the window keeps what the keyboard reached in view with what
// names it: coming round to the first control shows the page from its title again, not the
// field alone under the window's edge.
TEST_F(SettingsWindowViews, tabRoundAScrolledPageShowsEachControlAndTheTitleAgain) {
    KeyboardFocus::install();
    SettingsNavigation navigation;
    navigation.setTab(SettingsTab::recording);
    SettingsView view(services(), navigation, nullptr);
    view.show();
    QApplication::setActiveWindow(&view);
    QApplication::processEvents();
    QScrollArea* area = nullptr;
    for (auto* candidate : view.findChildren<QScrollArea*>())
        if (candidate->parentWidget() == &view) area = candidate;
    ASSERT_TRUE(area);
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0) << "the page is taller than the window";
    QWidget* first = nullptr;
    bool scrolled = false;
    for (int press = 0; press < 40; ++press) {
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &view;
        const bool wasOutside = !area->widget()->isAncestorOf(focus);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focus, &tab);
        QApplication::processEvents();
        QWidget* now = QApplication::focusWidget();
        if (!now || !area->widget()->isAncestorOf(now)) continue;
        const QRect shown(now->mapTo(area->viewport(), QPoint()), now->size());
        EXPECT_TRUE(area->viewport()->rect().contains(shown)) << now->accessibleName().toStdString() << " is in view";
        scrolled = scrolled || area->verticalScrollBar()->value() > 0;
        if (!first && wasOutside) {
            first = now;
        } else if (now == first) {
            EXPECT_TRUE(scrolled) << "the walk went down the page before it came round";
            EXPECT_EQ(area->verticalScrollBar()->value(), 0) << "round at the first control, the title shows";
            return;
        }
    }
    ADD_FAILURE() << "Tab did not come round to the page's first control";
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

// A drop-down is heard by what it sets, with the choice it shows as its value: a screen reader
// that says only "30 days" or "Automatic" leaves the listener to guess what they are for.
TEST_F(SettingsWindowViews, everyDropDownIsNamedByItsRowAndHoldsItsValue) {
    ScopedLocale zone("en_US", "UTC");
    SettingsNavigation navigation;
    SettingsView view(services(), navigation, nullptr);
    view.show();
    const struct {
        SettingsTab tab;
        QString name;
        QString value;
    } cases[] = {
        {SettingsTab::dictation, "When nothing is focused", "Save as a Voice Note"},
        {SettingsTab::dictation, "History", "30 days"},
        {SettingsTab::dictation, "Keep audio", "Voice notes"},
        {SettingsTab::dictation, "Text cleanup", "As Spoken"},
        {SettingsTab::dictation, "Dictation key", "Right Ctrl"},
        {SettingsTab::recording, "Summary and tasks", "Tovrin AI"},
        {SettingsTab::recording, "Template", "Automatic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        navigation.setTab(c.tab);
        QApplication::processEvents();
        std::vector<std::string> heard;
        QAccessibleInterface* found = nullptr;
        for (auto* menu : view.findChildren<PillMenu*>()) {
            if (!menu->isVisibleTo(&view)) continue;
            QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(menu);
            ASSERT_NE(reader, nullptr);
            heard.push_back(reader->text(QAccessible::Name).toStdString());
            if (reader->text(QAccessible::Name) == c.name) found = reader;
        }
        ASSERT_NE(found, nullptr) << "drop-downs heard: " << ::testing::PrintToString(heard);
        EXPECT_EQ(found->role(), QAccessible::ComboBox);
        EXPECT_TRUE(found->text(QAccessible::Value).startsWith(c.value)) << found->text(QAccessible::Value).toStdString();
        EXPECT_TRUE(found->text(QAccessible::Description).startsWith(c.value));
        EXPECT_TRUE(found->actionInterface() && found->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
}

} // namespace
} // namespace tovrin

namespace tovrin {
namespace {

// Several pages have a button that shows only a verb ("Open", "Add", "Choose…", "Edit…") beside
// its row's label; a screen reader moving from control to control hears the button alone, so
// each is named by what it acts on, and no control of any page is heard as the bare verb.
TEST_F(SettingsWindowViews, eachButtonShowingAVerbAloneSaysWhatItActsOn) {
    ScopedLocale zone("en_US", "UTC");
    // A file with a mistake at the start, so the General page also offers the kept copy.
    TemporaryFolder other;
    std::ofstream(other / "settings.json") << R"({"onboarding": {"completed": true},})";
    SettingsStore broken{other / "settings.json"};
    ASSERT_TRUE(broken.setAsideAtStart());
    MemoryKeychain keychain;
    auto withKeyring = services(&broken);
    withKeyring.keychain = &keychain;
    const struct {
        SettingsTab tab;
        const char* english;
        const char* spanish;
    } cases[] = {
        {SettingsTab::general, "Open Settings File", "Abrir el archivo de ajustes"},
        {SettingsTab::general, "Open Kept Settings File", "Abrir el archivo de ajustes conservado"},
        {SettingsTab::dictation, "Open Dictionary", "Abrir el diccionario"},
        {SettingsTab::integrations, "Add an MCP Server", "A\u00f1adir un servidor MCP"},
        {SettingsTab::integrations, "Choose the Agents\u2019 Folder\u2026", "Elegir la carpeta de los agentes\u2026"},
        {SettingsTab::recording, "Edit the Meeting template\u2026", "Editar la plantilla Reuni\u00f3n\u2026"},
        {SettingsTab::recording, "Write the Custom template\u2026", "Escribir la plantilla Personalizada\u2026"},
    };
    std::set<QString> bare;
    for (const char* verb : {"Open", "Add", "Choose\u2026", "Edit\u2026", "Write\u2026", "Abrir", "A\u00f1adir",
                             "Elegir\u2026", "Editar\u2026", "Escribir\u2026"})
        bare.insert(QString::fromUtf8(verb));
    forEachPageInEachLanguage(withKeyring, [&](const std::string& language, SettingsTab tab, SettingsView& view) {
        std::vector<std::string> heard;
        for (auto* button : view.page()->findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(&view) || button->focusPolicy() == Qt::NoFocus) continue;
            QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(button);
            ASSERT_NE(reader, nullptr);
            heard.push_back(reader->text(QAccessible::Name).toStdString());
            EXPECT_FALSE(bare.contains(reader->text(QAccessible::Name))) << "a button heard as just " << heard.back();
        }
        for (const auto& c : cases) {
            if (c.tab != tab) continue;
            const std::string name = language == "es" ? c.spanish : c.english;
            EXPECT_EQ(std::count(heard.begin(), heard.end(), name), 1)
                << "'" << name << "' among " << ::testing::PrintToString(heard);
        }
    });
}

} // namespace
} // namespace tovrin
